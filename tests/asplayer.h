// A player without special rights, for the tests of what such a player may not do. Root is let
// past the permissions of files and folders, so where the suite runs as root (as CI does) those
// tests act in a child process that has become uid 65534, "nobody", with its group alone.
#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#ifndef Q_OS_WIN
#  include <sys/types.h>

// The account with no rights of its own that a test acts as, as root drops to it.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// Makes this process uid 65534, with gid 65534 as its only group, for good: only ever in a child
// process of a test, forked as root. False when the system refuses it.
bool becomeNobody();

// Gives `path`, and all it holds, to uid 65534 when we are root, as a player owns their folders;
// elsewhere they are ours already. False when that failed.
bool giveToPlayer(const QString &path);
#endif

// What `work` answered, run as a player: as root in a child process that became uid 65534, as
// anyone else in a child as ourselves, on Windows in this process (there the administrator too is
// refused a read-only file). `work` runs outside the test framework: it must not use QTest's
// checks, and answers what the test is to check instead.
struct PlayerAnswer {
    std::optional<QVariantMap> answer; // empty when the child gave none
    bool noSuchPlayer = false;         // the system would not let a child become uid 65534
    QString failure;                   // why there is no answer
};
PlayerAnswer asPlayer(const std::function<QVariantMap()> &work);

// Runs the work after `var` as a player (asPlayer()): skips the test where no player can be made,
// fails it where the child gave no answer; else `var` is the answer.
#define QUORVEL_AS_PLAYER(var, ...)                                                                \
  const PlayerAnswer var##Run = asPlayer(__VA_ARGS__);                                             \
  if (var##Run.noSuchPlayer)                                                                       \
    QSKIP(qPrintable(var##Run.failure));                                                           \
  QVERIFY2(var##Run.answer, qPrintable(var##Run.failure));                                         \
  const QVariantMap &var = *var##Run.answer
