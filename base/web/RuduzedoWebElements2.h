#pragma once
// Structural page elements beyond single fields: fieldsets with legends, ordered and
// unordered lists, a reset button, selections shown as a list or a table of radio buttons
// or check boxes, and XHTML tables with header, footer and several bodies whose rows and
// cells are created on demand by index.
//
// Ids follow the element tree: a table writes its header with the suffix "-th", its
// footer with "-tf", its bodies with "-tb-0", "-tb-1", ..., each row with "-" and its
// index and each cell the same below its row. Addressing cells sparsely leaves nil holes
// in the arrays, which writing skips.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoTypes.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebElements2 {

using RuduzedoWebElements::Class;
using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

// Field capacities (characters including the terminator).
constexpr std::size_t alignCap = 8;
constexpr std::size_t charoffCap = 16;
constexpr std::size_t scopeCap = 16;
constexpr std::size_t valignCap = 16;
constexpr std::size_t widthCap = 16;
constexpr std::size_t cellspacingCap = 16;
constexpr std::size_t frameCap = 8;

inline constexpr std::u16string_view idCaptionSuffix = u"-cap";
inline constexpr std::u16string_view idTheadSuffix = u"-th";
inline constexpr std::u16string_view idTfootSuffix = u"-tf";
inline constexpr std::u16string_view idTbodySuffix = u"-tb";  // then "-" and the number

// ---- Fieldsets ----

// Opens a fieldset and writes its legend; FieldsetEnd closes it.
class FieldsetBegin : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  struct {
    Class class_;
    RuduzedoTypes::DynStr id, style, title;
    char16_t accesskey = u'\0';
    RuduzedoTypes::DynStr string;  // markup; void: no legend
  } legend;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using FieldsetBeginPtr = std::shared_ptr<FieldsetBegin>;
FieldsetBeginPtr FieldsetBeginNew();

class FieldsetEnd : public RuduzedoWebElements::Element {
 public:
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using FieldsetEndPtr = std::shared_ptr<FieldsetEnd>;
FieldsetEndPtr FieldsetEndNew();

// ---- Lists ----

class ListItem : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  RuduzedoTypes::DynStr string;  // markup
  ElementPtr child;              // "-c"

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using ListItemPtr = std::shared_ptr<ListItem>;
ListItemPtr ListItemNew();

// A list of the present items ("-0", "-1", ...); without items only prefix and suffix.
class List : public RuduzedoWebElements::Element {
 public:
  bool ol = false;  // ordered instead of unordered
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  std::vector<ListItemPtr> li;  // may hold nil entries
  ElementPtr prefix, suffix;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using ListPtr = std::shared_ptr<List>;
ListPtr ListNew();

// ---- Buttons and selections ----

// A reset button; its caption is the id prefix while `value` is void.
class ResetButton : public RuduzedoWebElements::Input {
 public:
  void SetDefault() override;  // class reset, type reset, no label
  void Write(Param& p, std::u16string_view idPrefix) override;
  int Check(std::u16string_view languages) override;  // cOk
  void Clear() override;                              // nothing
};
using ResetButtonPtr = std::shared_ptr<ResetButton>;
ResetButtonPtr ResetButtonNew();

// The selections SelectList and SelectTable live with the other selections in
// RuduzedoWebElementsForms.h.

// ---- Tables ----

// A cell; its string is markup (formatted amounts, &nbsp;).
class Td : public RuduzedoWebElements::Element {
 public:
  bool th = false;  // header cell
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  RuduzedoTypes::DynStr abbr;
  Ruduzedo::Chars<alignCap> align;
  RuduzedoTypes::DynStr axis;
  char16_t char_ = u'\0';
  Ruduzedo::Chars<charoffCap> charoff;
  int colspan = 0;  // written when greater than 1
  RuduzedoTypes::DynStr headers;
  int rowspan = 0;  // written when greater than 1
  Ruduzedo::Chars<scopeCap> scope;
  Ruduzedo::Chars<valignCap> valign;
  RuduzedoTypes::DynStr string;
  ElementPtr child;  // "-c"

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using TdPtr = std::shared_ptr<Td>;
TdPtr TdNew();

class Tr : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<alignCap> align;
  char16_t char_ = u'\0';
  Ruduzedo::Chars<charoffCap> charoff;
  Ruduzedo::Chars<valignCap> valign;
  std::vector<TdPtr> cols;  // may hold nil entries

  // Nothing unless at least one cell is written.
  void Write(Param& p, std::u16string_view idPrefix) override;
  // Empties the strings of all cells; cells and attributes stay.
  void ClearString();
  // Grows or shrinks the cell array, keeping existing cells. Pre: cols >= 0 (20).
  void Resize(int cols);
  // The cell of column `col`, created on demand. Pre: col >= 0 (20).
  TdPtr Td(int col);
  // Cells present and not skipped.
  int TdCount() const;
};
using TrPtr = std::shared_ptr<Tr>;
TrPtr TrNew();

// A row group: the header, the footer or a body.
class Tblock : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<alignCap> align;
  char16_t char_ = u'\0';
  Ruduzedo::Chars<charoffCap> charoff;
  Ruduzedo::Chars<valignCap> valign;
  std::vector<TrPtr> rows;  // may hold nil entries

  void ClearString();
  // Pre: rows >= 0 (20).
  void Resize(int rows);
  // Sizes the block to the table and sets every cell's string from its entry (a nil
  // entry gives a void string).
  void StSet(const RuduzedoTypes::StrTab& st);
  // Pre: row >= 0 (20), col >= 0 (20 of Tr.Td).
  TdPtr Td(int row, int col);
  TrPtr Tr(int row);
  // Rows present and not skipped with at least one cell written.
  int TrCount() const;
  // Writes the group as "head", "foot" or "body" (pre: one of them, 20), only when it
  // has rows to write.
  void WriteTag(Param& p, std::u16string_view idPrefix, std::u16string_view kind);
};
using TblockPtr = std::shared_ptr<Tblock>;

class Thead : public Tblock {
 public:
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using TheadPtr = std::shared_ptr<Thead>;
TheadPtr TheadNew();

class Tfoot : public Tblock {
 public:
  void Write(Param& p, std::u16string_view idPrefix) override;
};
using TfootPtr = std::shared_ptr<Tfoot>;
TfootPtr TfootNew();

class Tbody;
using TbodyPtr = std::shared_ptr<Tbody>;
class Tbody : public Tblock {
 public:
  TbodyPtr next;  // the following body

  void Write(Param& p, std::u16string_view idPrefix) override;
};
TbodyPtr TbodyNew();

// One column of a column group.
struct Col {
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<alignCap> align;
  char16_t char_ = u'\0';
  Ruduzedo::Chars<charoffCap> charoff;
  int span = 0;  // written when greater than 1
  Ruduzedo::Chars<valignCap> valign;
  Ruduzedo::Chars<widthCap> width;
};

class Colgroup : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<alignCap> align;
  char16_t char_ = u'\0';
  Ruduzedo::Chars<charoffCap> charoff;
  int span = 0;  // written when greater than 1
  Ruduzedo::Chars<valignCap> valign;
  Ruduzedo::Chars<widthCap> width;
  std::vector<Col> col;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using ColgroupPtr = std::shared_ptr<Colgroup>;
ColgroupPtr ColgroupNew();

// A table; written only when its first body has a row with cells, else only its prefix
// and suffix.
class Table : public RuduzedoWebElements::Element {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  int border = -1;  // written when >= 0
  Ruduzedo::Chars<cellspacingCap> cellpadding, cellspacing;
  Ruduzedo::Chars<frameCap> frame, rules;
  RuduzedoTypes::DynStr summary;
  Ruduzedo::Chars<widthCap> width;
  RuduzedoWebElements::Caption caption;
  std::vector<ColgroupPtr> colgroup;  // "-0", "-1", ...; may hold nil entries
  TheadPtr thead;
  TfootPtr tfoot;
  TbodyPtr tbody;  // the first body of the chain
  ElementPtr prefix, suffix;

  // `border` -1; nothing else.
  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  void ClearTbodyString();
  // The cell in the first body, the footer or the header, each created when missing.
  // Th does not set the cell's `th` flag. Pre: row >= 0, col >= 0 (20).
  TdPtr Td(int row, int col);
  TdPtr Tf(int row, int col);
  TdPtr Th(int row, int col);
};
using TablePtr = std::shared_ptr<Table>;
TablePtr TableNew();

}  // namespace RuduzedoWebElements2
