#pragma once

// A store file on disk is more than one file: in write-ahead-log mode committed transactions may
// still live only in "<store>-wal" (with its index "<store>-shm"), and a rollback-mode file may have a
// hot "<store>-journal" that the next open plays back. Copying, moving or deleting the store file
// alone loses committed sales or leaves a stray log that SQLite would apply to the wrong file. Every
// such operation on a store goes through these helpers.

#include <QString>
#include <QStringList>

namespace glimmerpad::storage {

// The files that belong to a store beside the store file itself, in the order they are written.
QStringList storeCompanionFiles(const QString& storePath);

// Lets only the owner read and write the store file and its companions that exist (the store holds
// the staff's PIN digests). True when every one of them is owner-only.
bool makeStoreFilesPrivate(const QString& storePath);

// Creates an empty store file that only its owner can read and write, for SQLite to make a new store
// in: the log and its index that SQLite adds take the store file's mode. False when it cannot be made.
bool createPrivateStoreFile(const QString& storePath);

// Removes the store file and its companions; true when none of them is left.
bool removeStoreFiles(const QString& storePath);

// Copies a store that no connection has open (closed cleanly or killed) with its log and journal,
// replacing whatever store was at `to`. The log's index is never copied: it describes the source's
// memory and is rebuilt from the log. False when a file could not be copied (nothing is left at `to`).
bool copyStoreFiles(const QString& from, const QString& to);

// Moves a store that no connection has open, with its companions, replacing whatever store was at
// `to`. False when a file could not be moved (the files not yet moved stay at `from`).
bool moveStoreFiles(const QString& from, const QString& to);

} // namespace glimmerpad::storage
