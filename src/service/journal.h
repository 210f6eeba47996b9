// The journal: one entry for every write the program makes to a sensor or a parameter
// file (who wrote what, when, what the target held before and the way back), kept in an
// SQLite file of the user or in a plant's PostgreSQL database.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shell/globals.h"

using WordSet = std::array<u16, 30>;  // the 30 words of a parameter set, half 0 first

// The sensor as the line identified it; `known` is false when the identification failed.
struct JournalSensor {
  bool known = false;
  int hwtype = 0, pcbtype = 0, softversion = 0, ccdtype = 0;
  std::string firmware;
};

struct JournalEntry {
  long long id = 0;       // 0 until stored
  std::string time;       // UTC, 2025-03-01T09:14:03.120Z
  std::string utcOffset;  // the local offset at that time, +01:00
  std::string user, host, program;
  std::string port, portById;  // the port's device and its /dev/serial/by-id name
  JournalSensor sensor;
  std::string action;  // send-ram, send-eeprom, send-file, teach, reset, write-xflash, restore
  std::string memory;  // ram, eeprom, file, xflash; "" for reset
  std::string file;    // the parameter or linearisation file
  std::optional<WordSet> before, after;
  std::string beforeRead;        // when `before` was read (UTC)
  std::optional<bool> verified;  // the read-back matched or not; none made
  std::string outcome;           // pending, done, time-out, differs, failed
  std::string status;            // the status line at the end of the write
  std::string checksum;          // X-FLASH: CRC-32 of the table as sent
  int tableWords = 0;            // X-FLASH: words of the table
  long long restoreOf = 0;       // restore: the entry whose "before" was written back
};

// ------------------------------------------------------------ the store (journal.cpp)
// Where the journal is: "" = journal.sqlite in the user's data directory, a file name, or
// postgresql://user[:password]@host[:port]/database.
void SetJournalLocation(const std::string& location);
// The location as the user reads it (the file's path or the URL without its password).
std::string JournalLocation();
// Opens the journal, creating or upgrading its tables, and checks that it can be written.
// false with the reason in `error`; nothing in a foreign or newer database is changed.
bool OpenJournal(std::string* error);
void CloseJournal();
// Inserts the entry (id 0; its id is set) or updates it, in one transaction.
bool StoreEntry(JournalEntry* entry, std::string* error);
// Entries newest first: all, or those of `sensor` (none when there is no journal yet).
bool ReadEntries(std::vector<JournalEntry>* entries, const JournalSensor* sensor,
                 std::string* error);
bool ReadEntry(long long id, JournalEntry* entry, std::string* error);
// "500 1 1 ..." and back (false unless 30 numbers of 0..65535).
std::string WordsText(const WordSet& words);
bool WordsFromText(const std::string& text, WordSet* words);

// ------------------------------------------------------------ the writes (journal_writes.cpp)
// Installs the watchers of the reads and writes made by the design's operations.
void WatchWrites();
// What the sensor's memories held when last read since the port was set up: a GET or a
// read-back told it. `words` null: that half was not read (and is no longer known).
void NoteHalfRead(u16 source, u16 half, const u16* words);
// A port set-up ended: what was read before it may be another sensor's. The start-up has
// just read RAM when `lineOk`.
void ForgetKnownSets(bool lineOk);
// The sensor of the last port set-up.
JournalSensor ConnectedSensor();
std::string StatusLineText();
// A new entry of `action` on `memory` with the time, user, host, program, port and sensor.
JournalEntry NewEntry(const char* action, const char* memory);
// The known set of `memory` as the entry's "before"; forgotten, as the write changes it.
void TakeBefore(JournalEntry* entry);
// Stores the entry before the write (outcome "pending"). false when it could not be
// stored while the journal is required: the write must not be made.
bool StartWrite(JournalEntry* entry);
// Stores the end of the write (after, verified, outcome, status line).
void FinishWrite(JournalEntry* entry);
// SEND to RAM or EEPROM: the entry with its "before", and its end (the set sent and the
// outcome: "done", "time-out" for halves not acknowledged, "failed" for frames not written).
JournalEntry SendEntry(u16 destination);
void FinishSend(JournalEntry* entry, const char* outcome);
// The read-back after SEND (one of ReadBackResult) completes the SEND's entry.
void NoteSendVerified(u16 destination, int result);
// The command line: an entry that cannot be stored stops the write (the default is the
// window's: the write is made and the user is warned). `off`: nothing is recorded.
void RequireJournal(bool required, bool off);
// A write was stopped because its entry could not be stored; the reason.
bool WriteRefused(std::string* reason);
// The journal's reason of the last failure, told beside the status line (the window) or
// on stderr (the command line).
void WarnJournal(const std::string& text);
// The end of a run: the journal closed, the known sets forgotten, the defaults back.
void EndJournal();
// The callbacks of TEACH and RESET with their entries.
int TeachRecorded(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int ResetRecorded(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);

// ------------------------------------------------------------ history and restore (history.cpp)
enum RestoreResult { RESTORE_OK = 0, RESTORE_DIFFERS = 1, RESTORE_FAILED = 2 };
// Writes the set held before entry `id` back to its memory (RAM or EEPROM of the sensor
// at the port, or the parameter file), reading it first and, with `verify`, back after;
// itself an entry ("restore"). The status line tells the result.
int RestoreEntry(long long id, bool verify);
// The name of word `index` (0..29) in the layout of `sensor`, as COMPARE names it.
std::string JournalWordName(const JournalSensor& sensor, int index);
// The layout's names of the words that differ: "POWER 500 -> 321", one per word.
std::vector<std::string> ChangedWords(const JournalEntry& entry);
