// Command ids of the program's menus, toolbar and keys.
#pragma once

namespace orv::app::cmd {

// Main-menu commands run without gaps from 1000 to 1062. Every id here is positive, so none can be
// taken for kMenuSeparator (0) or kMenuRecentFiles (-1) in a menu's item list, or for the 0 that a
// toolbar separator carries as its command.
inline constexpr int kNew = 1000;
inline constexpr int kOpen = 1001;
inline constexpr int kOpenFavorites = 1002;
inline constexpr int kOpenDevice = 1003;
inline constexpr int kDumpDevice = 1004;
inline constexpr int kSave = 1005;
inline constexpr int kSaveAs = 1006;
inline constexpr int kSaveDevice = 1007;
inline constexpr int kImport = 1008;
inline constexpr int kExport = 1009;
inline constexpr int kQueryName = 1010;
inline constexpr int kConvertNames = 1011;
inline constexpr int kConvertFormat = 1012;
inline constexpr int kExit = 1013;
inline constexpr int kUndo = 1014;
inline constexpr int kRedo = 1015;
inline constexpr int kAddPoi = 1016;
inline constexpr int kInsertPoi = 1017;
inline constexpr int kMergeFields = 1018;
inline constexpr int kEditPoi = 1019;
inline constexpr int kDeletePoi = 1020;
inline constexpr int kClearFields = 1021;
inline constexpr int kCut = 1022;
inline constexpr int kCopy = 1023;
inline constexpr int kPaste = 1024;
inline constexpr int kCopyCoordinates = 1025;
inline constexpr int kPasteCoordinates = 1026;
inline constexpr int kQueryCoordinates = 1027;
inline constexpr int kQueryAddress = 1028;
inline constexpr int kFind = 1029;
inline constexpr int kFindNext = 1030;
inline constexpr int kReplace = 1031;
inline constexpr int kReplaceNext = 1032;
inline constexpr int kAdjustCoordinates = 1033;
inline constexpr int kCheckPois = 1034;
inline constexpr int kAddFavorite = 1035;
inline constexpr int kAddRoute = 1036;
inline constexpr int kSelectAll = 1037;
inline constexpr int kInvertSelection = 1038;
inline constexpr int kMoveUp = 1039;
inline constexpr int kMoveDown = 1040;
inline constexpr int kSetBasePoint = 1041;
inline constexpr int kMyBasePoints = 1042;
inline constexpr int kSortAscending = 1043;
inline constexpr int kSortDescending = 1044;
inline constexpr int kGoogleMaps = 1045;
inline constexpr int kGoogleEarth = 1046;
inline constexpr int kUpdateEphemeris = 1047;
// kShowMenuBar, kShowToolbar, kLargeToolbar, kWrapToolbar and kShowStatusBar are what
// store_preferences reports when their flags change. It returns the command instead of writing the
// flag itself.
inline constexpr int kShowMenuBar = 1048;
inline constexpr int kShowToolbar = 1049;
inline constexpr int kLargeToolbar = 1050;
inline constexpr int kWrapToolbar = 1051;
inline constexpr int kToolbarBackground = 1052;
inline constexpr int kCustomizeToolbar = 1053;
inline constexpr int kTableFont = 1054;
inline constexpr int kTableBackground = 1055;
inline constexpr int kShowStatusBar = 1056;
inline constexpr int kPreferences = 1057;
inline constexpr int kLinkTomTomHome = 1058;
inline constexpr int kLinkForum = 1059;
inline constexpr int kLinkProgramHome = 1060;
inline constexpr int kLinkContactAuthor = 1061;
inline constexpr int kAbout = 1062;
// Internal commands (no menu item).
inline constexpr int kOpenRecentFirst = 1100;  // ..1108: recent files 1..9
// Recent file n has the id kOpenRecentFirst + n - 1, so the third is 1102 and the ninth is 1108.
// These ids have no menu item, so find_command gives nullptr for them.
inline constexpr int kOpenRecentLast = 1108;
inline constexpr int kOpenCommandLine = 1200;
inline constexpr int kRelayout = 1201;
inline constexpr int kAfterEdit = 1202;
// kContextMenuKey sits at 1215, after the header range 1203..1214, not beside the other internal
// ids. A new id must take a number no other command uses, not simply the next one in its group.
inline constexpr int kContextMenuKey = 1215;
// Header context menu.
inline constexpr int kLngFirst = 1203;
inline constexpr int kDmsFormat = 1204;
inline constexpr int kCompassDirection = 1205;
inline constexpr int kFitColumns = 1206;
inline constexpr int kClearColumn = 1207;
inline constexpr int kClearMemoColumn = 1208;
inline constexpr int kShowDistance = 1209;
inline constexpr int kMetricUnit = 1210;
inline constexpr int kAdjacentDistance = 1211;
inline constexpr int kBaseDistance = 1212;
// These are separate from the main menu's kSortAscending and kSortDescending (1043, 1044).
inline constexpr int kSortColumnAscending = 1213;
inline constexpr int kSortColumnDescending = 1214;

}  // namespace orv::app::cmd
