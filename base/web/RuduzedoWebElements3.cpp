/*
 * Builds an English and a German message record for menus, object tables and searches, registers
 * them under "en" and "de" on the first `Init`, and returns the best record for a list of
 * languages. Until a record matches, as before `Init`, `MessagesGet` returns an English record
 * built once on first use.
 */
#include "base/web/RuduzedoWebElements3.h"

// The messages of the menus, object tables and searches.

namespace RuduzedoWebElements3 {

// ---- Messages ----

RuduzedoLocale::Rsrc messages;

namespace {

struct MessageTexts {
  const char16_t* otTruncated;
  const char16_t* osOrder;
  const char16_t* osSubmit;
};

constexpr MessageTexts english{u"table truncated after ^0 rows", u"Order", u"Search"};
constexpr MessageTexts german{u"Tabelle nach ^0 Zeilen abgeschnitten", u"Sortierung", u"Suche"};

std::shared_ptr<Messages> MessagesOf(const MessageTexts& t) {
  auto m = std::make_shared<Messages>();
  m->otTruncated = t.otTruncated;
  m->osOrder = t.osOrder;
  m->osSubmit = t.osSubmit;
  return m;
}

}  // namespace

const Messages& MessagesGet(std::u16string_view languages) {
  if (auto m = Ruduzedo::Guard<Messages>(messages.Any(languages))) return *m;
  static const std::shared_ptr<Messages> fallback = MessagesOf(english);
  return *fallback;
}

void Init() {
  // Once `messages` holds a list, later calls return without registering the records again.
  if (messages.list) return;
  messages.AnySet(u"en", MessagesOf(english));
  messages.AnySet(u"de", MessagesOf(german));
}

}  // namespace RuduzedoWebElements3
