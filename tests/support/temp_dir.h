#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glimmerpad::test {

// A temporary directory that a test fails on when it cannot be made.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(dir_.isValid()) << "cannot create a temporary directory"; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace glimmerpad::test
