// The base of the test objects: each test function ends in the directory it started in, whatever
// it or the program entered on the way.
#pragma once

#include "fakegame.h"

#include <QObject>

#include <optional>

class QuorvelTestCase : public QObject {
    Q_OBJECT
protected slots:
    // A test object that needs more of its own calls these from its init() and cleanup().
    void init() { m_here.emplace(); }
    void cleanup() { m_here.reset(); }

private:
    std::optional<KeepCurrentDirectory> m_here;
};
