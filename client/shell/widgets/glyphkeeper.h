// Keeps the shaped glyphs of every laid out block of a document, so that a
// paint draws them as they are instead of shaping the lines it shows again.
// Shaping a letter no font of the text has looks it up through every
// installed font; without the glyphs kept, each paint of a scrolled view
// pays that again for every such letter it shows. The glyphs are shaped anew
// whenever the layout is (a change, a new width). The memory is what the
// layout of the block holds while it is laid out. GUI thread.
#pragma once

class QTextDocument;

class GlyphKeeper
{
public:
    // From now on, for every block of `document`, also blocks it gets later
    // (a new content, inserted text). Lives as long as the document.
    static void Keep(QTextDocument* document);
};
