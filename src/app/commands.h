// Command ids of the program's menus, toolbar and keys.
#pragma once

namespace orv::app::cmd {

inline constexpr int kNew = 1000;
inline constexpr int kOpen = 1001;
inline constexpr int kSave = 1005;
inline constexpr int kSaveAs = 1006;
inline constexpr int kUndo = 1014;
inline constexpr int kRedo = 1015;
inline constexpr int kMoveUp = 1039;
inline constexpr int kMoveDown = 1040;
inline constexpr int kSortAscending = 1043;
inline constexpr int kSortDescending = 1044;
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
inline constexpr int kSortColumnAscending = 1213;
inline constexpr int kSortColumnDescending = 1214;

}  // namespace orv::app::cmd
