#pragma once

// The glyphs of the icon font (Lucide, font/lucide.ttf of lucide-static
// 1.87.0) that the screens use, by name. The values are the font's own code
// points, the numbers the screens are specified with; a glyph not listed
// here can be drawn by its number just the same.
//
//   IconGlyph* icon = new IconGlyph(icons::trash, 14, ColorRole::danger);

namespace quillory::icons {

inline constexpr char32_t activity = 57400; // activity
inline constexpr char32_t arrowDown = 57410; // arrow-down
inline constexpr char32_t arrowRight = 57417; // arrow-right
inline constexpr char32_t arrowUp = 57418; // arrow-up
inline constexpr char32_t ban = 57425; // ban
inline constexpr char32_t bookOpen = 57439; // book-open
inline constexpr char32_t check = 57452; // check
inline constexpr char32_t chevronDown = 57453; // chevron-down
inline constexpr char32_t chevronLeft = 57454; // chevron-left
inline constexpr char32_t chevronRight = 57455; // chevron-right
inline constexpr char32_t chevronUp = 57456; // chevron-up
inline constexpr char32_t circle = 57462; // circle
inline constexpr char32_t alertCircle = 57463; // alert-circle
inline constexpr char32_t arrowDownCircle = 57464; // arrow-down-circle
inline constexpr char32_t clock = 57479; // clock-4
inline constexpr char32_t copy = 57502; // copy
inline constexpr char32_t download = 57522; // download
inline constexpr char32_t externalLink = 57529; // external-link
inline constexpr char32_t eye = 57530; // eye
inline constexpr char32_t fileMinus = 57542; // file-minus
inline constexpr char32_t filePlus = 57545; // file-plus
inline constexpr char32_t fileSearch = 57547; // file-search
inline constexpr char32_t fileText = 57548; // file-text
inline constexpr char32_t files = 57551; // files
inline constexpr char32_t folder = 57559; // folder
inline constexpr char32_t image = 57590; // image
inline constexpr char32_t info = 57593; // info
inline constexpr char32_t library = 57600; // library
inline constexpr char32_t link = 57602; // link
inline constexpr char32_t list = 57606; // list
inline constexpr char32_t loader = 57610; // loader-2
inline constexpr char32_t messageSquare = 57623; // message-square
inline constexpr char32_t moon = 57630; // moon
inline constexpr char32_t network = 57637; // network
inline constexpr char32_t layout = 57644; // layout
inline constexpr char32_t plus = 57661; // plus
inline constexpr char32_t rotateCw = 57673; // rotate-cw
inline constexpr char32_t shield = 57688; // shield
inline constexpr char32_t square = 57703; // square
inline constexpr char32_t penSquare = 57714; // edit
inline constexpr char32_t table = 57725; // table
inline constexpr char32_t terminal = 57729; // terminal
inline constexpr char32_t trash = 57742; // trash-2
inline constexpr char32_t alertTriangle = 57747; // alert-triangle
inline constexpr char32_t type = 57752; // type
inline constexpr char32_t close = 57778; // x
inline constexpr char32_t zoomIn = 57782; // zoom-in
inline constexpr char32_t zoomOut = 57783; // zoom-out
inline constexpr char32_t pencil = 57849; // pencil
inline constexpr char32_t shieldAlert = 57854; // shield-alert
inline constexpr char32_t scale = 57874; // scale
inline constexpr char32_t checkCircle = 57894; // check-circle-2
inline constexpr char32_t quote = 57913; // quote
inline constexpr char32_t folderOpen = 57927; // folder-open
inline constexpr char32_t building = 58000; // building-2
inline constexpr char32_t redo = 58016; // redo-2
inline constexpr char32_t undo = 58017; // undo-2
inline constexpr char32_t barChartHorizontal = 58018; // bar-chart-horizontal
inline constexpr char32_t barChart = 58019; // bar-chart-3
inline constexpr char32_t swords = 58036; // swords
inline constexpr char32_t fileDiff = 58135; // file-diff
inline constexpr char32_t fileWarning = 58137; // file-exclamation-point
inline constexpr char32_t fileEdit = 58143; // file-edit
inline constexpr char32_t circleDot = 58181; // circle-dot
inline constexpr char32_t gitCompare = 58201; // git-compare
inline constexpr char32_t bookOpenCheck = 58241; // book-open-check
inline constexpr char32_t heading = 58244; // heading
inline constexpr char32_t listTree = 58376; // list-tree
inline constexpr char32_t panelRight = 58417; // panel-right
inline constexpr char32_t panelRightClose = 58418; // panel-right-close
inline constexpr char32_t panelRightOpen = 58420; // panel-right-open
inline constexpr char32_t arrowDownToLine = 58453; // arrow-down-to-line
inline constexpr char32_t tableProperties = 58587; // table-properties

} // namespace quillory::icons
