#pragma once
// Higher-level page elements: a nested navigation menu whose links carry the session
// number, a table that pages through an array of objects with navigation buttons and a
// page-number field, and a search form that filters a manager's objects into such a
// table.
//
// A menu is a chain of `MenuData` entries; an entry's `sub` starts its submenu. Chain
// operations that may replace the first entry (`Sort`, `Strip`) return the new first
// entry; `MenuBase` keeps its `md` up to date through them.
//
// Paging state arrives with every submission through the table's own hidden fields;
// values out of range (typed by users) are corrected when the table is written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoLists.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoTypes.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebElements3 {

using RuduzedoWebElements::Class;
using RuduzedoWebElements::ElementPtr;
using RuduzedoWebElements::Param;

constexpr std::size_t menuTextCap = 256;  // names and uris hold at most 255 characters
constexpr int pageLenDefault = 100;
constexpr std::size_t cellMaxLen = 8191;
constexpr int stripMaxEntries = 7;  // submenus holding at most this many move up
constexpr int pageFieldDigits = 9;
constexpr std::size_t messageCap = 64;

inline constexpr std::u16string_view numberStyle = u"text-align:right";
inline constexpr std::u16string_view idPseudoField = u"id";

// ---- Messages ----

struct Messages : RuduzedoTypes::Any {
  using Text = Ruduzedo::Chars<messageCap>;
  Text otTruncated;  // "^0" is the number of rows
  Text osOrder, osSubmit;
};
extern RuduzedoLocale::Rsrc messages;
// The best record for the languages; the English texts before Init.
const Messages& MessagesGet(std::u16string_view languages);
void Init();

// ---- Menus ----

class MenuData;
using MenuDataPtr = std::shared_ptr<MenuData>;
using MenuPath = std::vector<std::u16string>;

class MenuData : public RuduzedoLists::Simple {
 public:
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  Ruduzedo::Chars<menuTextCap> name;  // markup; empty entries are not written
  Ruduzedo::Chars<menuTextCap> uri;   // empty: a heading without link
  MenuDataPtr sub;                    // first entry of the submenu

  bool TypeCheck(const RuduzedoLists::Simple& x) const override;
  // Appends an entry at `level` below the last entries of the levels above (a missing
  // submenu is created). Pre: level >= 0 (20), name not empty (21).
  void Add(int level, std::u16string_view name, std::u16string_view uri);
  // Drops the rest of the chain and the submenu.
  void ClearAll();
  int Count() const;  // entries in this chain
  // The last entry at depth `level`, following the last entries above; nil if none.
  MenuDataPtr Current(int level);
  // The entry at the end of the path of names, or nil.
  MenuDataPtr Get(const MenuPath& path);
  // The number of levels: 1 for a flat chain.
  int Levels() const;
  // TRUE when this entry, its submenu or a following entry has a uri.
  bool LinkAvailable() const;
  // Walks the path, creating missing entries, and sets the last one's uri.
  // Pre: path not empty (20), no empty name (21).
  void Set(const MenuPath& path, std::u16string_view uri);
  // Flattens link-less headings whose submenus together hold 1..7 entries (after
  // stripping the submenus); returns the new first entry.
  MenuDataPtr Strip();
  // Named entries first, by name; recursively; stable. Returns the new first entry.
  MenuDataPtr Sort();

  int Compare(const RuduzedoLists::Simple& x) const override;
  MenuDataPtr Next() const { return std::static_pointer_cast<MenuData>(next); }
};

MenuDataPtr MenuDataNew(std::u16string_view name, std::u16string_view uri);

class MenuBase : public RuduzedoWebElements::Element {
 public:
  MenuDataPtr md;
  Class class_;
  RuduzedoTypes::DynStr id, style, title;

  // As `MenuData::Add`, but without walking the chains again for every entry: after any
  // other change to them it walks a changed level once.
  void Add(int level, std::u16string_view name, std::u16string_view uri);
  void ClearAll() { md = nullptr; }
  MenuDataPtr Current(int level);
  MenuDataPtr Get(const MenuPath& path);
  bool LinkAvailable() const;
  void Set(const MenuPath& path, std::u16string_view uri);
  void Sort();
  void Strip();

 private:
  // The end of one level's chain as `Add` last found it. The chains are open to every
  // list operation and to `md` being replaced, so it is only a hint: `LevelLast` trusts
  // it while its chain still starts with `first` and `last` still follows `before`
  // (or is `first`). Weak, so that entries dropped from the menu are not kept alive and
  // a freed entry's address is never mistaken for a new one. Not noticed: the last
  // entries leaving the chain in one piece while something else holds them.
  struct LevelEnd {
    std::weak_ptr<MenuData> first, before, last;
  };
  std::vector<LevelEnd> ends_;

  // The last entry of the chain starting with `first` (not nil) at `level`.
  MenuDataPtr LevelLast(int level, const MenuDataPtr& first);
};

class MenuList : public MenuBase {
 public:
  bool ol = false;
  ElementPtr prefix, suffix;

  void Write(Param& p, std::u16string_view idPrefix) override;
};
using MenuListPtr = std::shared_ptr<MenuList>;
MenuListPtr MenuListNew();

// ---- Object tables ----

class ObjTable;

// Per-row and per-cell styling hooks; the base adds nothing.
class ObjTabStrategy {
 public:
  virtual ~ObjTabStrategy() = default;
  virtual void RowPrep(ObjTable& table, int row, std::u16string& rowClass, std::u16string& attr);
  virtual void CellPrep(ObjTable& table, int row, std::u16string_view field,
                        std::u16string_view value, std::u16string& style, std::u16string& attr);
};
using ObjTabStrategyPtr = std::shared_ptr<ObjTabStrategy>;

class ObjTable : public RuduzedoWebElements::ElemForm {
 public:
  ObjTabStrategyPtr strategy;
  bool controls = false;
  Class class_;
  RuduzedoTypes::DynStr id, style, title;
  RuduzedoWebElements::Caption caption;
  RuduzedoObjects::ComplexArr arr;
  int start = 0;                      // first row shown
  int len = 0;                        // rows per page; 0: 100
  RuduzedoTypes::DynStr fields;       // comma-separated field names; void: the first object's
  RuduzedoTypes::DynStr labels;       // comma-separated headings; void: the fields' captions
  Ruduzedo::Chars<menuTextCap> link;  // path that makes the first column a link
  int trMod = 0;                      // row class cycle; 0: none
  ElementPtr prefix, suffix;
  // Rows of the table's foot, e.g. totals ("-foot"): whole <tr> elements, written after
  // the navigation row of a paged table.
  ElementPtr foot;

  void Write(Param& p, std::u16string_view idPrefix) override;
  void Clear() override { start = 0; }
  // Reads the hidden paging fields and the pressed navigation button.
  // Pre: query (20), idPrefix not empty (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;

  // The column field names and their headings for the current array.
  void Columns(std::u16string_view languages, std::vector<std::u16string>& names,
               std::vector<std::u16string>& headings) const;
  // The number of rows: the index of the last object present plus one.
  int Rows() const;

 private:
  void WriteRow(Param& p, int row, const std::vector<std::u16string>& names);
};
using ObjTablePtr = std::shared_ptr<ObjTable>;
ObjTablePtr ObjTableNew();

// The text of a cell, markup-safe: numbers in the language's format, other values
// escaped. `numeric` tells whether the cell is right-aligned.
std::u16string CellText(const RuduzedoObjects::ComplexPtr& obj, std::u16string_view field,
                        std::u16string_view languages, bool& numeric);

// ---- Search ----

class ObjSearch : public RuduzedoWebElements::ElemForm {
 public:
  RuduzedoObjects::OmPtr om;
  RuduzedoObjects::ComplexPtr obj;  // of the searched type
  RuduzedoWebContainers::ContainerPtr con;
  std::vector<RuduzedoWebElements::SelectPtr> order;
  RuduzedoWebElements::SubmitButtonPtr submit;
  ObjTablePtr table;
  ElementPtr prefix, suffix;

  void SetDefault() override;
  void Write(Param& p, std::u16string_view idPrefix) override;
  int Check(std::u16string_view languages) override;
  void Clear() override;
  void ClearError() override;
  // Pre: query (20), idPrefix not empty (21).
  void QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                std::u16string_view languages) override;
  // Runs the search: objects of the type whose fields contain the texts typed into the
  // container's inputs.
  void Do();
};
using ObjSearchPtr = std::shared_ptr<ObjSearch>;
// Pre: om (20), obj (21), con (22), obj has fields (23), con has fields (24).
ObjSearchPtr ObjSearchNew(const RuduzedoObjects::OmPtr& om, const RuduzedoObjects::ComplexPtr& obj,
                          const RuduzedoWebContainers::ContainerPtr& con);

}  // namespace RuduzedoWebElements3
