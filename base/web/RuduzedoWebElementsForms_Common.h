#pragma once
// Helpers that the sources of the forms share; not for use outside them.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebElements::forms {

// The words every part of the forms speaks.
using Ruduzedo::Pre;
using RuduzedoStrings::Lowered;
using RuduzedoTexts::Formatter;

// The class words that record the outcome of the last check.
inline constexpr std::u16string_view outcomeWords = u"warn error";

std::u16string Concat(std::initializer_list<std::u16string_view> parts);
LabelPtr LabelWithClass(std::u16string_view classes);
// An error label with a Br of class `brClasses` as suffix.
LabelPtr ErrorLabel(std::u16string_view classes, std::u16string_view brClasses);
// Removes the message and the outcome words. Pre: the label exists (20).
void ClearErrorLabel(const LabelPtr& error);
// The field named `idPrefix`, nil when absent. Pre: query (20), idPrefix not empty (21).
RuduzedoWebHttp::QueryNodePtr QueryField(const RuduzedoTrees::TreePtr& query,
                                         std::u16string_view idPrefix);

}  // namespace RuduzedoWebElements::forms
