#pragma once
// One running program per program folder. The first start holds an exclusive lock on a
// lock file beside its data file for as long as it runs and writes its server's address
// into it; a later start finds the lock held, reads the address and leaves the data
// file alone. The lock belongs to the process, so the system drops it when the process
// ends in any way: a lock file left by a killed program never blocks a start.

#include <string>
#include <string_view>

namespace VexokivInstance {

enum class Claimed {
  first,       // this process is now the folder's one instance
  running,     // another process holds the folder
  unlockable,  // the lock file cannot be made (no permission, for instance)
};

// Tries to take the lock on `lockName` (relative names are relative to the program's
// folder). When another process holds it, waits up to `waitMs` for that process to
// write its address and gives it in `url` (empty when it did not within the wait).
Claimed Claim(std::u16string_view lockName, std::u16string& url, int waitMs = 10000);
// Writes this instance's address into the held lock file. No effect without the lock.
void UrlSet(std::u16string_view url);
// Gives the lock up (a start that could not start its server).
void Release();
// Whether this process holds the lock.
bool Held();

// The address of the running web server as the browser is sent to it; empty when none
// runs.
std::u16string ServerUrl();
// Ends this start in favour of the running instance: the browser is opened on `url`
// (nothing is printed for that) and the event loop stops, so the program exits with
// status 0 once the current action is done.
void HandOver(std::u16string_view url);

}  // namespace VexokivInstance
