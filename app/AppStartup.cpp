/*
 * Start brings the calculator up in a fixed order. It first claims the data file through a lock
 * file beside it, and hands the user over to a process that already holds it. Otherwise it starts
 * the configured web server and builds one page head and tail. It registers the default servlet
 * for documents and includes, opens the data file with a size cap, backs it up and creates the
 * object manager. It then loads the reference figures and registers the calculator servlet as the
 * start page. The globals om and servlet keep what the last successful start made, Stop closes the
 * data file through om, and dataFileMax and backupsKeep are read only while Start runs.
 */
#include "app/AppStartup.h"

#include "app/AppReferenz.h"
#include "app/AppSicherung.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivInstance.h"
#include "binding/VexokivWebServer.h"
#include "host/VexohostFiles.h"
#include "host/VexohostReflect.h"
#include "host/VexohostUtil.h"
#include "std/RudorovObjects.h"
#include "std/RudorovWebElements.h"
#include "std/RudorovWebServlets.h"

namespace AppStartup {

RuduzedoObjects::OmPtr om;
AppServlet::ServletPtr servlet;
// Start checks this against dataFileMin and uses dataFileMaxDefault when it is smaller.
int dataFileMax = dataFileMaxDefault;
// Backup detects an out-of-range value because AppSicherung::Behalten returns a different count
// for it.
int backupsKeep = AppSicherung::behaltenStandard;

namespace {

constexpr int tryOtherPorts = 1;

// True when another process already runs on this folder's data file: the user is sent
// there and this start ends without touching any file.
bool RunningElsewhere(std::u16string_view data) {
  std::u16string url;
  // Claim fills `url` with the other process's address when it reports `running`.
  const VexokivInstance::Claimed c =
      VexokivInstance::Claim(std::u16string(data) + std::u16string(lockSuffix), url);
  // Without a lock file the start still goes on; the warning only records it.
  if (c == VexokivInstance::Claimed::unlockable) {
    RuduzedoLog::Warn(u"AppStartup.Start", std::u16string(data) +
                                               u": no lock file beside it; a second start "
                                               u"would not notice this one");
  }
  if (c != VexokivInstance::Claimed::running) return false;
  // The terminal may be absent; the handover below happens either way.
  if (VexohostUtil::out) {
    VexohostUtil::out->Str(url.empty() ? std::u16string(msgRunning)
                                       : std::u16string(msgRunning) + u": " + url);
    VexohostUtil::out->Ln();
  }
  VexokivInstance::HandOver(url);
  return true;
}

void Say(std::u16string_view line) {
  if (!VexohostUtil::out) return;
  VexohostUtil::out->Str(line);
  VexohostUtil::out->Ln();
}

// Today's backup of the data file, before its start-up rewrites it. A backup that
// cannot be made is said on the terminal and the start goes on.
void Backup(const RudorovObjects::PmFile& pm) {
  // Without a clock there is no date for today's backup, so none is attempted.
  if (!VexohostUtil::clock) return;
  // With a count outside behaltenMin..behaltenMax, e.g. 0, Behalten gives behaltenStandard
  // instead, and this notice says so.
  if (AppSicherung::Behalten(backupsKeep) != backupsKeep) {
    Say(u"Sicherungen: AppStartup.backupsKeep " + RuduzedoStrings::IntToStr(backupsKeep) +
        u" liegt nicht zwischen " + RuduzedoStrings::IntToStr(AppSicherung::behaltenMin) +
        u" und " + RuduzedoStrings::IntToStr(AppSicherung::behaltenMax) + u"; es bleiben " +
        RuduzedoStrings::IntToStr(AppSicherung::behaltenStandard) + u" Sicherungen.");
  }
  RuduzedoDates::Date today;
  VexohostUtil::clock->LocalDate(today);
  const AppSicherung::Ergebnis e = AppSicherung::Sichern(
      pm.pathAndName.Str(), pm.InputName(), today, AppSicherung::Behalten(backupsKeep));
  // Only a failure is reported; every other state returns silently.
  if (e.stand != AppSicherung::Ergebnis::Stand::fehler) return;
  Say(std::u16string(msgBackupFailed) + e.fehler + std::u16string(msgBackupGoesOn));
}

}  // namespace

void Start() {
  const bool developer = VexokivConfig::developer;
  const std::u16string_view data = developer ? dataFileDeveloper : dataFile;
  // Must come before anything touches the data file or opens a server.
  if (RunningElsewhere(data)) return;
  if (VexohostFiles::factory) Say(std::u16string(msgData) + VexohostFiles::factory->FullName(data));
  // Private to this computer unless the configuration names another address.
  VexokivWebServer::StartConfigured(VexokivWebServer::defaultPort, tryOtherPorts);
  RudorovWebServer::ServerPtr s = VexokivWebServer::Running();
  if (!s) {
    // The claim taken by RunningElsewhere is given back when no server runs.
    VexokivInstance::Release();
    return;
  }
  VexokivInstance::UrlSet(VexokivInstance::ServerUrl());
  s->sessionTimeout = sessionTimeout;

  // The calculator's own header and navigation (AppServlet::Data) replace the default
  // navigation region.
  RudorovWebElements::HeadPtr head = RudorovWebElements::HeadNew();
  head->nav = nullptr;
  if (VexohostReflect::factory) {
    // The compile date goes into the version comment of every page that uses this head.
    VexohostReflect::factory->CompileDate(u"AppStartup", head->doc->head.comment.version);
  }
  RudorovWebElements::TailPtr tail = RudorovWebElements::TailNew();

  // The head and tail are shared with the calculator servlet created below.
  RudorovWebServlets::DefaultPtr def = RudorovWebServlets::DefaultNew(head, tail);
  def->file.rootPath = docsDir;
  def->info->rootPath = includeDir;
  s->ServletRegister(def);

  std::shared_ptr<RudorovObjects::PmFile> pm = RudorovObjects::PmFileNew(data);
  pm->maxLen = dataFileMax;
  // For example 32768 is below 65536, so the cap stays at 64 MiB.
  if (dataFileMax < dataFileMin) {
    RuduzedoLog::Warn(u"AppStartup.Start",
                      u"dataFileMax " + RuduzedoStrings::IntToStr(dataFileMax) +
                          u" is below the least size " + RuduzedoStrings::IntToStr(dataFileMin) +
                          u"; the default is kept");
    pm->maxLen = dataFileMaxDefault;
  }
  // The backup runs before OmNew, so it copies the file as it was before the object manager's
  // start-up rewrites it.
  Backup(*pm);
  om = RuduzedoObjects::OmNew(pm);
  AppReferenz::Laden();
  servlet = AppServlet::ServletNew(head, tail, om);
  s->ServletRegister(servlet);
  // Makes the calculator servlet the default servlet's start page.
  def->start.servlet = servlet;

  if (!developer) VexokivWebServer::InvokeWebBrowser();
}

void Stop() {
  // Does nothing before a successful start, because om is still empty then.
  if (om && om->pm) om->pm->Close();
}

}  // namespace AppStartup
