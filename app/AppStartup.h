#pragma once
// The calculator's start command "AppStartup.Start" (the line of the packed
// "ConfigPost.txt", registered by the program's entry point): the web server on the
// loopback address unless the configuration names another, port 80 or a fallback port, with
// one-hour sessions; the default servlet for "App/HtDocs" and "App/HtInclude"; the
// object manager on the data file "Kalkulationen.txt" beside the program (developer
// mode: "App/Kalkulationen.txt"), backed up once a day before it is compacted
// (AppSicherung); the reference figures of the average practice
// (AppReferenz); the calculator servlet "app" as the start page; and,
// outside developer mode, the browser opened on the server.

#include <string_view>

#include "app/AppServlet.h"
#include "base/objects/RuduzedoObjects.h"

namespace AppStartup {

// One hour at the server's 50 ms cycle.
constexpr int sessionTimeout = 72000;
inline constexpr std::u16string_view dataFile = u"Kalkulationen.txt";
inline constexpr std::u16string_view dataFileDeveloper = u"App/Kalkulationen.txt";
inline constexpr std::u16string_view docsDir = u"App/HtDocs";
inline constexpr std::u16string_view includeDir = u"App/HtInclude";
// Beside the data file: held by the running program, so that a second start in the
// same folder leaves the data alone and sends the user to the running one.
inline constexpr std::u16string_view lockSuffix = u".lock";
// Said by a second start, followed by ": " and the running program's address.
inline constexpr std::u16string_view msgRunning = u"Praxoria läuft bereits";

// The data file's size in bytes that no change may take it past (a change that would
// is refused, with nothing stored); the configuration may set it, for example
// "AppStartup.dataFileMax 134217728". A value below `dataFileMin` keeps the default.
constexpr int dataFileMaxDefault = 64 * 1024 * 1024;
constexpr int dataFileMin = 64 * 1024;
extern int dataFileMax;
// How many daily backups are kept (AppSicherung); the configuration may set it, for
// example "AppStartup.backupsKeep 30". A value outside 1..366 keeps the default.
extern int backupsKeep;

// The first line of a start names the data file's full path: "Daten: /home/…".
inline constexpr std::u16string_view msgData = u"Daten: ";
// Said when no backup could be made, after the reason.
inline constexpr std::u16string_view msgBackupFailed = u"Sicherung fehlgeschlagen: ";
inline constexpr std::u16string_view msgBackupGoesOn =
    u" Praxoria startet trotzdem; Ihre Daten sind unverändert.";

// What the last successful start created (read-only); nil before.
extern RuduzedoObjects::OmPtr om;
extern AppServlet::ServletPtr servlet;

// When another process runs on the same data file, only opens the browser on it, says
// so and ends the program (status 0). Does nothing more when the web server cannot be
// started. A data file that cannot be opened traps (the start is aborted).
void Start();
// Closes the data file of the last start, so that every saved change is complete on
// disk; the server is stopped before.
void Stop();

}  // namespace AppStartup
