#pragma once
// Test support for crawling the calculator: a tiny tag scanner over the XHTML the
// server writes (well-formed XML, so no HTML error recovery is needed), the links and
// forms a browser would see on a page, and validation of one page with xmllint.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/app/AppProgram.h"

namespace appcrawl {

namespace fs = std::filesystem;
using apptest::Fields;

// Appends the UTF-8 form of the code point `c`.
inline void AppendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Character data with its references resolved: the XML ones, numeric ones and the
// no-break space the pages use. Unknown references stay as they are.
inline std::string XmlText(std::string_view s) {
  static const std::map<std::string, std::string> named = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string ref(s.substr(i + 1, semi - i - 1));
    if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      AppendUtf8(out, std::strtoul(ref.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
    } else if (auto it = named.find(ref); it != named.end()) {
      out += it->second;
    } else {
      out += s.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

// A start or end tag; `after` is the offset just past its ">".
struct Tag {
  std::string name;
  std::map<std::string, std::string> attrs;  // values with references resolved
  bool end = false;
  std::size_t after = 0;

  bool Has(const std::string& a) const { return attrs.count(a) != 0; }
  std::string Attr(const std::string& a) const {
    auto it = attrs.find(a);
    return it == attrs.end() ? std::string() : it->second;
  }
};

inline bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
         c == '.';
}

// The tags of a page in document order; comments, processing instructions and the
// doctype are skipped.
inline std::vector<Tag> Tags(const std::string& page) {
  std::vector<Tag> tags;
  std::size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    if (page.compare(i, 4, "<!--") == 0) {
      std::size_t e = page.find("-->", i);
      i = e == std::string::npos ? page.size() : e + 3;
      continue;
    }
    if (page.compare(i, 2, "<?") == 0 || page.compare(i, 2, "<!") == 0) {
      std::size_t e = page.find('>', i);
      i = e == std::string::npos ? page.size() : e + 1;
      continue;
    }
    Tag t;
    std::size_t p = i + 1;
    if (p < page.size() && page[p] == '/') {
      t.end = true;
      ++p;
    }
    while (p < page.size() && NameChar(page[p])) t.name += page[p++];
    for (;;) {
      while (p < page.size() && std::isspace(static_cast<unsigned char>(page[p]))) ++p;
      if (p >= page.size() || page[p] == '>' || page[p] == '/') break;
      std::string attr;
      while (p < page.size() && NameChar(page[p])) attr += page[p++];
      std::size_t eq = page.find('=', p);
      std::size_t q = eq == std::string::npos ? eq : page.find_first_of("\"'", eq);
      std::size_t qe = q == std::string::npos ? q : page.find(page[q], q + 1);
      if (attr.empty() || qe == std::string::npos) break;  // not well-formed: stop here
      t.attrs[attr] = XmlText(std::string_view(page).substr(q + 1, qe - q - 1));
      p = qe + 1;
    }
    std::size_t close = page.find('>', p);
    if (close == std::string::npos) break;
    t.after = close + 1;
    const bool empty = page[close - 1] == '/';
    tags.push_back(t);
    if (empty && !t.end) {  // <br /> reads as <br></br>
      t.end = true;
      tags.push_back(t);
    }
    i = close + 1;
  }
  return tags;
}

// The text content between the start tag tags[k] and its end tag.
inline std::string Content(const std::string& page, const std::vector<Tag>& tags, std::size_t k) {
  const std::string& name = tags[k].name;
  for (std::size_t j = k + 1; j < tags.size(); ++j) {
    if (tags[j].end && tags[j].name == name) {
      std::size_t from = tags[k].after, to = page.rfind('<', tags[j].after - 1);
      if (to == std::string::npos || to < from) return {};  // <textarea />
      return XmlText(std::string_view(page).substr(from, to - from));
    }
  }
  return {};
}

// The href of every a element, in document order.
inline std::vector<std::string> Links(const std::string& page) {
  std::vector<std::string> links;
  for (const Tag& t : Tags(page)) {
    if (!t.end && t.name == "a" && t.Has("href")) links.push_back(t.Attr("href"));
  }
  return links;
}

// A form as a browser submits it: the successful controls with their current values,
// and the enabled named submit buttons (one submission each).
struct Form {
  std::string action, method, enctype;
  Fields fields;
  std::vector<std::string> files;  // names of file inputs, sent empty
  Fields submits;
};

inline void AddSelect(const std::string& page, const std::vector<Tag>& tags, std::size_t k,
                      Form& f) {
  const Tag& sel = tags[k];
  Fields chosen;
  std::string first;
  bool any = false;
  for (std::size_t j = k + 1; j < tags.size() && !(tags[j].end && tags[j].name == "select"); ++j) {
    const Tag& o = tags[j];
    if (o.end || o.name != "option" || o.Has("disabled")) continue;
    const std::string v = o.Has("value") ? o.Attr("value") : Content(page, tags, j);
    if (!any) first = v;
    any = true;
    if (o.Has("selected")) chosen.push_back({sel.Attr("name"), v});
  }
  // A single-choice list without a selected option submits its first option.
  if (chosen.empty() && any && !sel.Has("multiple")) chosen.push_back({sel.Attr("name"), first});
  if (!sel.Has("multiple") && chosen.size() > 1) chosen.erase(chosen.begin(), chosen.end() - 1);
  f.fields.insert(f.fields.end(), chosen.begin(), chosen.end());
}

inline void AddInput(const Tag& t, Form& f) {
  std::string type = t.Attr("type");
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string name = t.Attr("name");
  if (type == "submit") {
    if (!name.empty()) f.submits.push_back({name, t.Attr("value")});
  } else if (type == "checkbox" || type == "radio") {
    if (t.Has("checked")) f.fields.push_back({name, t.Has("value") ? t.Attr("value") : "on"});
  } else if (type == "file") {
    f.files.push_back(name);
  } else if (type != "reset" && type != "button" && type != "image") {
    f.fields.push_back({name, t.Attr("value")});
  }
}

inline std::vector<Form> Forms(const std::string& page) {
  std::vector<Form> forms;
  const std::vector<Tag> tags = Tags(page);
  Form* f = nullptr;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const Tag& t = tags[k];
    if (t.name == "form") {
      if (t.end) {
        f = nullptr;
        continue;
      }
      forms.push_back({t.Attr("action"), t.Attr("method"), t.Attr("enctype"), {}, {}, {}});
      f = &forms.back();
      continue;
    }
    // Disabled and nameless controls are not submitted; submit buttons need a name to
    // be told apart, which every button of these pages has.
    if (f == nullptr || t.end || t.Has("disabled") || t.Attr("name").empty()) continue;
    if (t.name == "input") AddInput(t, *f);
    if (t.name == "textarea") f->fields.push_back({t.Attr("name"), Content(page, tags, k)});
    if (t.name == "select") AddSelect(page, tags, k, *f);
  }
  return forms;
}

// The server path ("/app/...?...") that `href` on the page at `base` leads to; empty
// for other hosts and schemes and for links within the page.
inline std::string Resolve(const std::string& base, std::string href) {
  if (std::size_t hash = href.find('#'); hash != std::string::npos) href.erase(hash);
  if (href.empty()) return {};
  static const std::string self = "http://127.0.0.1";
  if (href.rfind(self, 0) == 0) {
    std::size_t slash = href.find('/', self.size());
    return slash == std::string::npos ? "/" : href.substr(slash);
  }
  if (href[0] == '/') return href;
  if (href.find(':') != std::string::npos) return {};  // mailto:, other hosts
  const std::string dir = base.substr(0, base.find('?'));
  return dir.substr(0, dir.rfind('/') + 1) + href;
}

// A multipart/form-data body of `fields` and empty files under `files`.
inline std::string Multipart(const Fields& fields, const std::vector<std::string>& files,
                             const std::string& boundary) {
  std::string body;
  for (const auto& [k, v] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v +
            "\r\n";
  }
  for (const std::string& k : files) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k +
            "\"; filename=\"\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

// The manual link is the one place where the pages keep markup the DTD does not know.
inline constexpr std::string_view manualLink = "<a href=\"/docs/Handbuch.pdf\" target=\"_blank\">";
inline constexpr std::string_view targetError =
    ": element a: validity error : No declaration for attribute target of element a";

// xmllint's messages for `page` ("" when it is valid XHTML 1.1), without the message
// about the manual link's target. `file` is where the page is written for xmllint.
inline std::string XhtmlErrors(const std::string& page, const fs::path& file) {
  std::ofstream(file, std::ios::binary) << page;
  const fs::path log = file.string() + ".xmllint";
  const std::string cmd =
      "xmllint --noout --valid --nonet '" + file.string() + "' >'" + log.string() + "' 2>&1";
  if (std::system(cmd.c_str()) == 0) return {};
  std::vector<std::string> lines;
  {
    std::istringstream in(page);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Each message starts with "<file>:<line>: " and is followed by two lines of context.
  std::string kept;
  std::istringstream out(apptest::FileText(log));
  const std::string prefix = file.string() + ":";
  bool skipping = false;
  for (std::string l; std::getline(out, l);) {
    if (l.rfind(prefix, 0) == 0) {
      const std::size_t colon = l.find(':', prefix.size());
      const std::size_t at = std::strtoul(l.c_str() + prefix.size(), nullptr, 10);
      skipping = colon != std::string::npos && l.substr(colon) == targetError && at >= 1 &&
                 at <= lines.size() && lines[at - 1].find(manualLink) != std::string::npos;
    }
    if (!skipping) kept += l + "\n";
  }
  // xmllint failed: if every message was the accepted one, say nothing; if it failed
  // without any message, say that.
  if (kept.empty() && apptest::FileText(log).empty()) return "xmllint failed without a message";
  return kept;
}

}  // namespace appcrawl
