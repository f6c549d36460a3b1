#pragma once

#include <QString>

#include <exception>

namespace glimmerpad::reporting {

// What staff read after a report's file was saved: its name and the folder it is in.
QString reportSavedText(const QString& path);
// Why the file of that name was not saved, for the failure in flight (a ReportExportError names its
// reason and folder; anything else reads as the plain failure).
QString reportSaveFailedText(const QString& fileName, const std::exception_ptr& failure);

} // namespace glimmerpad::reporting
