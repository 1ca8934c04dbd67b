#pragma once

// What a screen reader meets in a transcript: the conversation as a list,
// named, whose items are the messages on hand (a lazy list has widgets only
// for the rows around the view), each named by its author. The list itself
// takes no focus: it is read, not operated.

namespace quillory {

class TranscriptAccessible {
public:
    // Makes transcripts and their rows read as a list and its items.
    static void install();
};

} // namespace quillory
