#pragma once
// The turn that the writers of this library take at a log file on Windows: a named mutex per
// file, taken before the file's no-sharing open and given back after its close. Writers that
// meet one another's hold on the file (services, the 64-bit and the 32-bit DLL side by side)
// then wait in the mutex's queue instead of trying the file again and again, which on a busy
// machine let one writer miss every moment the file was free until its wait ran out; and a
// hold on the file that a writer meets in its turn is another program's (a log viewer), the
// only kind of hold that starts the give-up state of LogFile::File. The turn also spans the
// size rule's deletion and new file (LogFile::ReplaceWithNew), which the file's own hold
// cannot.
//
// A process that made the mutex, and has met no hold on the file since, takes itself for the
// only writer and leaves single lines out of the turn: a wait for the mutex and its release
// are two more calls into the system for every line, and under wine two round trips to its
// server, which made a logged print job a third slower (the transport logs three lines per
// send). A batch of lines always takes the turn, and so does a line that finds the file
// empty, which may be the new file of another writer's size rule, about to take the rest of
// its dump. While such a process is alone it keeps a second named object (the mark), so that
// a writer that comes later knows that a hold it meets in its turn may be that process's line,
// and waits for it as for a turn (TURN_WAIT_MS); the alone process ends being alone at the
// first hold it meets on the file, and from then on takes the turn for every line.
//
// The mutex and the mark stand in the Global\ namespace, so that services in session 0 and
// programs in a user's session share them, under names that come from the file's full path
// (see NameOf), the same in both builds. Making a mutex there needs no privilege. They are
// made so that every user may wait for them and release them: whoever can read the log can
// already keep writers from it by holding the file itself, so the mutex offers no new way to
// block logging. A mutex that cannot be made or opened (the name taken by an object of
// another kind, or one whose security keeps this process out) leaves the writer without
// turns: the no-sharing open still keeps its lines whole. A Local\ mutex instead would help
// only the writers of one user session, and in session 0, where services run, it is the
// Global\ one.

#include "LogFile.h"

#include <windows.h>

#include <string>

namespace LogFileTurn
{
// How long a writer waits for another writer's turn. Our writers keep the turn for a line
// (a fraction of a millisecond), a byte dump (about 25 ms per 512 KiB under wine, less on
// Windows) or the wait for a viewer's hold on the file (100 ms, once per hold and writer),
// and those waiting take their turns one after another: a second covers several writers
// dumping large jobs at once on a busy machine. A turn kept longer is a writer stopped in a
// debugger (or another program that took the name): the native then pays this wait once,
// and its later lines try the turn once each and go on without it while it lasts.
constexpr DWORD TURN_WAIT_MS = 1000;

// The mutex's name for the log file at strPath: "Global\printerbridge-log-" and 16 hexadecimal
// digits of a 64-bit FNV-1a hash of the full path (GetFullPathNameA) upper-cased as UTF-16,
// since Windows names one file in any case and the namespace takes no backslash after its
// prefix. A path that has no full path is hashed as given. The mark's name adds "-alone".
std::string NameOf(const char* strPath);

// This process's turn at one log file: its mutex, opened at the first line, and whether the
// process is alone (see above).
struct Turn;
Turn& At(const char* strPath);

// Takes the turn, waiting for another writer's turn up to TURN_WAIT_MS: the mutex held, or
// nullptr when the writer goes on without it, for a single line while the process is alone
// or for want of a turn. After a wait ran out (a writer stopped in a debugger with its turn),
// later takes try once until one has it.
HANDLE Take(Turn& turn, LogFile::Hold hold);
// Gives back a turn that Take returned; nullptr is none.
void Give(HANDLE hTurn);

// Whether the process is alone at the file: it leaves single lines out of the turn.
bool IsAlone(const Turn& turn);
// A hold on the file was met: the process takes the turn for every line from now on. True
// when it was alone until now (and so met the hold outside its turn).
bool EndAlone(Turn& turn);
// Whether another process is alone at the file: a hold met in the turn may then be its line,
// to be waited for as for a turn.
bool AnotherIsAlone(const Turn& turn);
}  // namespace LogFileTurn
