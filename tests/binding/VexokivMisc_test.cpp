/*
 * Checks how VexokivMisc::ShellExec opens a URL. With a browser command given by BROWSER, the URL
 * reaches it as its argument. With no launcher at all, the URL is printed on standard output and
 * the call returns. EnvVar scopes each environment change to one test.
 */
#include "binding/VexokivMisc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class EnvVar {
 public:
  // Saves any old value before changing it; a null value unsets the variable.
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the saved value, or removes the variable when it had none.
  ~EnvVar() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; here it is always a literal.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(VexokivMisc, ShellExecHandsTheUrlToTheBrowserCommand) {
  const std::string d = TempFolder("shellexec").string();
  ASSERT_FALSE(d.empty());
  const std::string script = d + "/browser.sh";
  // The script writes to a temporary name and then renames it, so the polling loop never reads a
  // half-written file.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << d << "/opened.tmp && /bin/mv " << d
                        << "/opened.tmp " << d << "/opened\n";
  chmod(script.c_str(), 0755);
  {
    // PATH holds only the temporary folder, so only BROWSER can open the URL.
    EnvVar path("PATH", d.c_str());  // no xdg-open on this path
    EnvVar browser("BROWSER", script.c_str());
    VexokivMisc::ShellExec(u"http://127.0.0.1:81/?a=1&b=\u00e4");
  }
  std::string opened;
  // Up to 5000 tries of 1 ms each, about five seconds.
  for (int i = 0; i < 5000 && opened.empty(); ++i) {  // the launcher runs detached
    std::ifstream in(d + "/opened");
    opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (opened.empty()) usleep(1000);
  }
  EXPECT_EQ(opened, "http://127.0.0.1:81/?a=1&b=\xC3\xA4");
  std::filesystem::remove_all(d);
}

TEST(VexokivMisc, WithoutALauncherTheUrlIsPrintedAndTheProgramGoesOn) {
  EnvVar path("PATH", "/nonexistent");
  EnvVar browser("BROWSER", nullptr);
  testing::internal::CaptureStdout();
  VexokivMisc::ShellExec(u"http://127.0.0.1:8080");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open http://127.0.0.1:8080 in your browser\n");
}

}  // namespace
