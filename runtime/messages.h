// What the messages to the user are made of, on Qt Core alone: the icon a box shows and the
// system's reasons as they go into a sentence. The boxes themselves are the controls' own
// (controls/messages.h).
#pragma once

#include <QString>

namespace quorvel::runtime {

enum class MessageIcon { None, Information, Warning };

// A reason the system gave ("Path not found."), as it goes inside a sentence of ours, after a
// colon: without the full stop and line break that Windows ends its own texts with.
inline QString reasonInSentence(QString reason)
{
    reason = reason.trimmed();
    if (reason.endsWith(u'.') && !reason.endsWith(u"..."))
        reason.chop(1);
    return reason;
}

} // namespace quorvel::runtime
