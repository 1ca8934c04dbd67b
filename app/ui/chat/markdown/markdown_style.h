#pragma once

#include "core/theme/app_theme.h"

namespace quillory {

// The style sheet of agent markdown, from the theme in force.
struct MarkdownStyle {
    bool dark = false;
    TextStyle paragraph;     // reading style, line height 1.6
    TextStyle heading[3];    // levels 1, 2 and 3 (and deeper)
    double headingTop[3] = {6, 6, 4};
    double blockSpacing = 10;
    int strongWeight = 600;
    QColor link;             // links that cannot be followed
    TextStyle code;          // inline code, in the code theme's foreground
    QColor codeBackground;
    TextStyle bullet;
    double listIndent = 22;
    TextStyle quote;
    double quoteBorder = 3;
    QColor quoteBorderColor;
    double quotePadding = 12;
    TextStyle tableHead;
    TextStyle tableBody;
    double cellPaddingX = 10;
    double cellPaddingY = 6;
    QColor tableBorder;
    QColor rule;
    TextStyle math;          // display formulas, size 16
    TextStyle codeBlock;     // code of code blocks, in the code theme's foreground
    TextStyle codeLabel;     // the language of code blocks, muted
    QColor inset;            // the background of code blocks
    QColor caret;            // the streaming caret: the surface's text at 70 %
};

// The style sheet for a theme; markdownStyle() for the theme in force.
MarkdownStyle markdownStyle(const AppThemeData& theme);
MarkdownStyle markdownStyle();

} // namespace quillory
