/*
 * Tests the command text parser and the Call entry that runs parsed commands through the Registry.
 * Parse is driven by a table of texts, each paired with whether it parses and which invocations it
 * yields. Call is checked against commands registered here, which log into a static vector and
 * return chosen result codes.
 */
#include "platform/Commands.h"

#include <gtest/gtest.h>

namespace {

using Commands::Invocation;

struct ParseRow {
  std::u16string text;
  bool ok;
  std::vector<Invocation> calls;
};

TEST(Commands, ParseTable) {
  // Arguments split at commas outside quotes and are trimmed, and either quote kind keeps commas,
  // parentheses and the other quote. A command needs a dot with text after it. An empty argument,
  // trailing text or an empty statement between semicolons all fail.
  const std::vector<ParseRow> rows = {
      {u"Mod.Cmd", true, {{u"Mod.Cmd", {}}}},
      {u"  Mod.Cmd  ", true, {{u"Mod.Cmd", {}}}},
      {u"Mod.Cmd()", true, {{u"Mod.Cmd", {}}}},
      {u"Mod.Cmd(1, abc ,\"a, b)\", 'x\"y')",
       true,
       {{u"Mod.Cmd", {u"1", u"abc", u"a, b)", u"x\"y"}}}},
      {u"A.B; C.D(2);", true, {{u"A.B", {}}, {u"C.D", {u"2"}}}},
      {u"", false, {}},
      {u"NoDot", false, {}},
      {u"Mod.", false, {}},
      {u"Mod.Cmd(1", false, {}},
      {u"Mod.Cmd(\"open)", false, {}},
      {u"Mod.Cmd(,)", false, {}},
      {u"Mod.Cmd x", false, {}},
      {u"Mod.Cmd;;Other.Cmd", false, {}},
  };
  for (const auto& r : rows) {
    std::vector<Invocation> calls;
    bool ok = Commands::Parse(r.text, calls);
    // Narrows each UTF-16 unit to one char, only to label a failing row.
    std::string label(r.text.begin(), r.text.end());
    ASSERT_EQ(ok, r.ok) << label;
    if (!ok) continue;
    ASSERT_EQ(calls.size(), r.calls.size()) << label;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].command, r.calls[i].command) << label;
      EXPECT_EQ(calls[i].args, r.calls[i].args) << label;
    }
  }
}

TEST(Commands, CallRunsRegisteredCommandsAndReportsFailures) {
  // Static so that the lambdas, which capture nothing, can still reach the log through the
  // Registry.
  static std::vector<std::u16string> log;
  Registry::Command(u"CmdTest.Plain", [] { log.push_back(u"plain"); });
  Registry::CommandArgs(u"CmdTest.Echo", [](const std::vector<std::u16string>& a) {
    if (a.size() != 1) return Registry::resArgs;
    log.push_back(a[0]);
    // A result other than resOk, here 7, is what Call hands back, and it ends the sequence before
    // the next command.
    return a[0] == u"fail" ? 7 : Registry::resOk;
  });
  static int var = 0;
  Registry::Variable(u"CmdTest.var", &var);

  EXPECT_EQ(Commands::Call(u"CmdTest.Plain"), Registry::resOk);
  EXPECT_EQ(Commands::Call(u"CmdTest.Echo(\"hi\"); CmdTest.Plain"), Registry::resOk);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"plain", u"hi", u"plain"}));

  log.clear();
  EXPECT_EQ(Commands::Call(u"CmdTest.Echo(fail); CmdTest.Plain"), 7);  // stops there
  EXPECT_EQ(Commands::Call(u"CmdTest.Plain(1)"), Registry::resArgs);
  // The unknown name stops the text, so Plain after it does not run.
  EXPECT_EQ(Commands::Call(u"CmdTest.Missing; CmdTest.Plain"), Registry::resUnknown);
  // A registered variable cannot be run as a command.
  EXPECT_EQ(Commands::Call(u"CmdTest.var"), Registry::resUnknown);
  EXPECT_EQ(Commands::Call(u"CmdTest.Plain; CmdTest.Echo(\"x"), Registry::resSyntax);
  // The syntax error at the end rejects the whole text before Plain runs, so only the earlier
  // "fail" is logged.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"fail"}));  // a bad text runs nothing
}

}  // namespace
