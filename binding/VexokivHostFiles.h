#pragma once
// Files and folders on the POSIX disk, layered over the archive packed into the
// executable: every lookup asks the disk first and falls back to the archive, so a
// file placed beside the program overrides its packed copy.
//
// Names: "/" and "\" separate levels; relative names are relative to the program's
// folder; every level is matched without regard to case (exactly if it exists, else by
// listing its folder). Packed files are read-only (their writers have no effect) and
// cannot be deleted or renamed; listings merge the disk's and the archive's entries,
// a packed file listed with the executable's modification time.
//
// Opens: shared opens are read-only and may coexist; an exclusive open reads and
// writes and excludes every other open of the file (advisory locks, so only among
// programs that lock). A file that cannot be locked does not open.

#include <string>

#include "binding/VexokivArchive.h"
#include "host/VexohostFiles.h"

namespace VexokivHostFiles {

// A factory for the program's folder and archive (`archive` may be nil).
VexohostFiles::FactoryPtr NewAt(const std::u16string& programFolder,
                                VexokivArchive::ArchivePtr archive);
// The factory of the running program: its executable's folder and packed archive.
VexohostFiles::FactoryPtr New();

}  // namespace VexokivHostFiles
