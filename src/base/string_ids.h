// Named ids of the string table (resources/strings/<lang>.txt). Code refers to
// every user-visible text through these constants.
#pragma once

#include <array>

namespace orv::str {

// Status help of the commands (the id is the command id).
inline constexpr int kHelpFileNew = 1000;
// Each id in the run 1000–1062 is its own command id, since help_for_command returns its argument
// unchanged. kHelpFileOpen (1001) is therefore both the command number and the key of its status
// help. Changing one of these values moves that help text away from its command and from its
// tooltip at 13000 + id.
inline constexpr int kHelpFileOpen = 1001;
inline constexpr int kHelpOpenFavorites = 1002;
inline constexpr int kHelpOpenDevice = 1003;
inline constexpr int kHelpDumpDevice = 1004;
// kHelpFileSave is 1005, so tip_for_command(1005) gives 14005, which is kTipFileSave. The help
// string and the tooltip of a command stay paired by this fixed offset of 13000, not by any table.
inline constexpr int kHelpFileSave = 1005;
inline constexpr int kHelpFileSaveAs = 1006;
inline constexpr int kHelpSaveDevice = 1007;
inline constexpr int kHelpFileImport = 1008;
inline constexpr int kHelpFileExport = 1009;
// The ids from 1010 to 1013 continue the file commands without a gap. A new command added inside
// the 1000–1062 run would shift every later help id and, through the 13000 offset, every later
// kTip id.
inline constexpr int kHelpQueryName = 1010;
inline constexpr int kHelpConvertNames = 1011;
inline constexpr int kHelpConvertFormat = 1012;
inline constexpr int kHelpExit = 1013;
// The edit commands start at kHelpUndo (1014). Their tooltips follow at 14014 upward in the same
// order, so kTipUndo − kHelpUndo is 13000, as for every pair in this run.
inline constexpr int kHelpUndo = 1014;
inline constexpr int kHelpRedo = 1015;
inline constexpr int kHelpAddPoi = 1016;
inline constexpr int kHelpInsertPoi = 1017;
// kHelpMergeFields (1018) and kHelpClearFields (1021) sit between the row commands. Each one's
// tooltip is found by adding 13000, for example 1021 + 13000 = 14021, kTipClearFields.
inline constexpr int kHelpMergeFields = 1018;
inline constexpr int kHelpEditPoi = 1019;
inline constexpr int kHelpDeletePoi = 1020;
inline constexpr int kHelpClearFields = 1021;
inline constexpr int kHelpCutPoi = 1022;
inline constexpr int kHelpCopyPoi = 1023;
inline constexpr int kHelpPastePoi = 1024;
// kHelpCopyCoordinates (1025) through kHelpQueryAddress (1028) are four consecutive ids. Their
// progress texts are separate ids in the 13100 block and are not derived from these numbers.
inline constexpr int kHelpCopyCoordinates = 1025;
inline constexpr int kHelpPasteCoordinates = 1026;
inline constexpr int kHelpQueryCoordinates = 1027;
inline constexpr int kHelpQueryAddress = 1028;
// kHelpFind (1029) and kHelpReplace (1031) each have a "next" variant directly after them (1030
// and 1032). Their tooltips keep the same spacing at 14029–14032.
inline constexpr int kHelpFind = 1029;
inline constexpr int kHelpFindNext = 1030;
inline constexpr int kHelpReplace = 1031;
inline constexpr int kHelpReplaceNext = 1032;
inline constexpr int kHelpAdjustCoordinates = 1033;
inline constexpr int kHelpCheckPois = 1034;
// kHelpAddFavorite is 1035. tip_for_command(1035) returns 14035, which is kTipAddFavorite below,
// so the two constants must keep moving together if either is renumbered.
inline constexpr int kHelpAddFavorite = 1035;
inline constexpr int kHelpAddRoute = 1036;
inline constexpr int kHelpSelectAll = 1037;
inline constexpr int kHelpInvertSelection = 1038;
inline constexpr int kHelpMoveUp = 1039;
inline constexpr int kHelpMoveDown = 1040;
// kHelpSetBasePoint (1041) and kHelpMyBasePoints (1042) are adjacent. kMsgBasePointCoordinateEmpty
// at 14205 is a separate message id, not one derived from them.
inline constexpr int kHelpSetBasePoint = 1041;
inline constexpr int kHelpMyBasePoints = 1042;
inline constexpr int kHelpSortAscending = 1043;
inline constexpr int kHelpSortDescending = 1044;
// The two map commands are 1045 and 1046. Their tooltips at 14045 and 14046 again follow from the
// 13000 offset.
inline constexpr int kHelpGoogleMaps = 1045;
inline constexpr int kHelpGoogleEarth = 1046;
inline constexpr int kHelpUpdateEphemeris = 1047;
inline constexpr int kHelpShowMenuBar = 1048;
// The view commands run from 1048 to 1057. Each keeps the offset, for example kHelpTableFont 1054
// maps to kTipTableFont 14054.
inline constexpr int kHelpShowToolbar = 1049;
inline constexpr int kHelpLargeToolbar = 1050;
inline constexpr int kHelpWrapToolbar = 1051;
inline constexpr int kHelpToolbarBackground = 1052;
inline constexpr int kHelpCustomizeToolbar = 1053;
inline constexpr int kHelpTableFont = 1054;
inline constexpr int kHelpTableBackground = 1055;
inline constexpr int kHelpShowStatusBar = 1056;
inline constexpr int kHelpPreferences = 1057;
inline constexpr int kHelpTomTomHome = 1058;
inline constexpr int kHelpForum = 1059;
inline constexpr int kHelpProgramHome = 1060;
inline constexpr int kHelpContactAuthor = 1061;
// kHelpAbout (1062) ends the consecutive command run. The next help id jumps to 1203, so no
// constant here names 1063–1202.
inline constexpr int kHelpAbout = 1062;
// The column commands form a second run, 1203–1214. The kTip constants stop at 14062, so none of
// these twelve commands has a named tooltip id in this file.
inline constexpr int kHelpLngFirst = 1203;
inline constexpr int kHelpDmsFormat = 1204;
inline constexpr int kHelpCompassDirection = 1205;
inline constexpr int kHelpFitColumns = 1206;
inline constexpr int kHelpClearColumn = 1207;
inline constexpr int kHelpClearAddresses = 1208;
// kHelpShowDistance (1209) through kHelpBasePointDistance (1212) are consecutive. kColDistance
// (14105) is the column title they relate to by name, with no arithmetic link.
inline constexpr int kHelpShowDistance = 1209;
inline constexpr int kHelpMetricUnit = 1210;
inline constexpr int kHelpAdjacentDistance = 1211;
inline constexpr int kHelpBasePointDistance = 1212;
inline constexpr int kHelpSortColumnAscending = 1213;
// At 1214, kHelpSortColumnDescending is the highest command-range id. It stays far below 13000, so
// the help and tooltip ranges cannot overlap for the commands named here.
inline constexpr int kHelpSortColumnDescending = 1214;

// Status help of the five top-level menus.
inline constexpr int kMenuHelpFile = 13000;
// The menu ids are consecutive from 13000. kMenuHelpFile + i for i from 0 to 4 yields them in the
// order File, Poi, Position, Tools, Help.
inline constexpr int kMenuHelpPoi = 13001;
inline constexpr int kMenuHelpPosition = 13002;
inline constexpr int kMenuHelpTools = 13003;
// kMenuHelpHelp (13004) closes the menu run. Nothing here is numbered 13005–13099.
inline constexpr int kMenuHelpHelp = 13004;

// Status bar: ready text, prompts, progress texts and map link help.
inline constexpr int kStatusReady = 13100;
// The two map hint ids directly follow kStatusReady (13100), at 13101 and 13102.
inline constexpr int kStatusMapHintShift = 13101;
inline constexpr int kStatusMapHintMiddle = 13102;
// The prompts 13103–13107 list Name, Longitude, Latitude, Phone and Memo in the same order as the
// column titles 14100–14104. Each column id is therefore its prompt id plus 997, for example 13105
// + 997 = 14102, kColLatitude.
inline constexpr int kPromptName = 13103;
inline constexpr int kPromptLongitude = 13104;
inline constexpr int kPromptLatitude = 13105;
inline constexpr int kPromptPhone = 13106;
inline constexpr int kPromptMemo = 13107;
// The speed limit and camera prompts (13108, 13109) pair by name with kColSpeedLimit (14316) and
// kColCamera (14317). That offset is 1208, not the 997 of the first five prompts, so no single
// offset links prompts to columns.
inline constexpr int kPromptSpeedLimit = 13108;
inline constexpr int kPromptCameraKind = 13109;
inline constexpr int kPromptTabHint = 13110;
// The progress ids start at 13111. kStatusOpenRecent (13116) sits inside this run, so the ids
// 13111–13134 are not all progress texts.
inline constexpr int kProgressReading = 13111;
inline constexpr int kProgressSaving = 13112;
inline constexpr int kProgressImporting = 13113;
inline constexpr int kProgressExporting = 13114;
inline constexpr int kProgressReadingFavorites = 13115;
inline constexpr int kStatusOpenRecent = 13116;
inline constexpr int kProgressConvertingNames = 13117;
// Each counting variant sits directly after its plain form: names at 13117/13118 and files at
// 13174/13175. A caller can reach the count form as base + 1.
inline constexpr int kProgressConvertingNamesCount = 13118;
inline constexpr int kProgressUndo = 13119;
inline constexpr int kProgressRedo = 13120;
inline constexpr int kProgressMerging = 13121;
inline constexpr int kProgressDeleting = 13122;
inline constexpr int kProgressClearing = 13123;
inline constexpr int kProgressCutting = 13124;
inline constexpr int kProgressCopying = 13125;
inline constexpr int kProgressPasting = 13126;
inline constexpr int kProgressQuerying = 13127;
inline constexpr int kProgressReplacing = 13128;
inline constexpr int kProgressAdjusting = 13129;
// The three check progress ids 13130–13132 run in the same order as kCheckSimilarNames,
// kCheckNearDistances and kCheckEmptyCoordinates at 14296–14298. Each check id is its progress id
// plus 1166.
inline constexpr int kProgressCheckSimilarNames = 13130;
inline constexpr int kProgressCheckNearDistances = 13131;
inline constexpr int kProgressCheckEmptyCoordinates = 13132;
inline constexpr int kProgressMoving = 13133;
inline constexpr int kProgressSorting = 13134;
inline constexpr int kProgressChangingFont = 13135;
// kProgressUpdatingEphemerisEsc (13136) is the only progress id with the Esc suffix. It is
// distinct from the ephemeris message ids in the 14261–14280 range.
inline constexpr int kProgressUpdatingEphemerisEsc = 13136;
inline constexpr int kProgressFittingColumns = 13137;
inline constexpr int kProgressShowingMap = 13138;
// kStatusSplitterHint (13139) is the last status id before the map help run that starts at 13140.
inline constexpr int kStatusSplitterHint = 13139;
// The map help ids run 13140–13166 in the same order as the event ids 14395–14421. Each event id
// is its help id plus 1255, for example kMapHelpAdd 13140 + 1255 = 14395, kEventAdd.
inline constexpr int kMapHelpAdd = 13140;
inline constexpr int kMapHelpInsert = 13141;
inline constexpr int kMapHelpRemove = 13142;
inline constexpr int kMapHelpUpdate = 13143;
inline constexpr int kMapHelpUndo = 13144;
inline constexpr int kMapHelpDelete = 13145;
inline constexpr int kMapHelpStreetView = 13146;
inline constexpr int kMapHelpImage = 13147;
inline constexpr int kMapHelpSearch = 13148;
inline constexpr int kMapHelpClose = 13149;
inline constexpr int kMapHelpStart = 13150;
inline constexpr int kMapHelpFinish = 13151;
// kMapHelpLocalMore (13152) pairs with kEventLsMore (14407), since 13152 + 1255 = 14407. The
// pairing follows position in both runs, whatever the names say.
inline constexpr int kMapHelpLocalMore = 13152;
inline constexpr int kMapHelpRouteStart = 13153;
inline constexpr int kMapHelpRouteFinish = 13154;
inline constexpr int kMapHelpRoute = 13155;
inline constexpr int kMapHelpRouteDirections = 13156;
inline constexpr int kMapHelpRouteReverse = 13157;
inline constexpr int kMapHelpRouteRemove = 13158;
inline constexpr int kMapHelpRoutePrev = 13159;
inline constexpr int kMapHelpRouteNext = 13160;
inline constexpr int kMapHelpRouteClose = 13161;
// The traffic ids 13162–13164 and the camera ids 13165–13166 close the run. kMapHelpCameraNext
// (13166) + 1255 = 14421, which is kEventFwShowNext.
inline constexpr int kMapHelpTrafficPrev = 13162;
inline constexpr int kMapHelpTrafficNext = 13163;
inline constexpr int kMapHelpTrafficSection = 13164;
inline constexpr int kMapHelpCameraPrev = 13165;
inline constexpr int kMapHelpCameraNext = 13166;
// kPromptPhoneType (13167) lies after the map help run, away from the other prompts at
// 13103–13110. A range test over 13103–13110 does not include it.
inline constexpr int kPromptPhoneType = 13167;
// The device progress ids run 13168–13173 for sending, receiving, listing, reading, deleting and
// saving. kProgressConvertingFiles follows at 13174.
inline constexpr int kProgressSendingPois = 13168;
inline constexpr int kProgressReceivingPois = 13169;
inline constexpr int kProgressReadingDeviceList = 13170;
inline constexpr int kProgressReadingDeviceFile = 13171;
inline constexpr int kProgressDeletingDeviceFile = 13172;
inline constexpr int kProgressSavingToDevice = 13173;
inline constexpr int kProgressConvertingFiles = 13174;
// kProgressConvertingFilesCount (13175) is the highest id in the 13100 block.
inline constexpr int kProgressConvertingFilesCount = 13175;

// Toolbar tooltips and customise-dialog names (13000 + command id).
inline constexpr int kTipFileNew = 14000;
// kTipFileOpen is 14001, that is 13000 + kHelpFileOpen. Every kTip constant here equals
// tip_for_command applied to the kHelp constant of the same name.
inline constexpr int kTipFileOpen = 14001;
inline constexpr int kTipOpenFavorites = 14002;
inline constexpr int kTipOpenDevice = 14003;
inline constexpr int kTipDumpDevice = 14004;
inline constexpr int kTipFileSave = 14005;
inline constexpr int kTipFileSaveAs = 14006;
inline constexpr int kTipSaveDevice = 14007;
inline constexpr int kTipFileImport = 14008;
inline constexpr int kTipFileExport = 14009;
inline constexpr int kTipQueryName = 14010;
inline constexpr int kTipConvertNames = 14011;
inline constexpr int kTipConvertFormat = 14012;
// kTipExit (14013) is tip_for_command(kHelpExit). Renumbering only one of the pair breaks the
// lookup, because the tooltip is computed, not listed.
inline constexpr int kTipExit = 14013;
inline constexpr int kTipUndo = 14014;
inline constexpr int kTipRedo = 14015;
inline constexpr int kTipAddPoi = 14016;
inline constexpr int kTipInsertPoi = 14017;
inline constexpr int kTipMergeFields = 14018;
inline constexpr int kTipEditPoi = 14019;
inline constexpr int kTipDeletePoi = 14020;
inline constexpr int kTipClearFields = 14021;
inline constexpr int kTipCutPoi = 14022;
inline constexpr int kTipCopyPoi = 14023;
inline constexpr int kTipPastePoi = 14024;
inline constexpr int kTipCopyCoordinates = 14025;
inline constexpr int kTipPasteCoordinates = 14026;
inline constexpr int kTipQueryCoordinates = 14027;
inline constexpr int kTipQueryAddress = 14028;
// kTipFind (14029) through kTipReplaceNext (14032) mirror the help ids 1029–1032 one to one.
inline constexpr int kTipFind = 14029;
inline constexpr int kTipFindNext = 14030;
inline constexpr int kTipReplace = 14031;
inline constexpr int kTipReplaceNext = 14032;
inline constexpr int kTipAdjustCoordinates = 14033;
inline constexpr int kTipCheckPois = 14034;
inline constexpr int kTipAddFavorite = 14035;
inline constexpr int kTipAddRoute = 14036;
inline constexpr int kTipSelectAll = 14037;
inline constexpr int kTipInvertSelection = 14038;
inline constexpr int kTipMoveUp = 14039;
inline constexpr int kTipMoveDown = 14040;
inline constexpr int kTipSetBasePoint = 14041;
inline constexpr int kTipMyBasePoints = 14042;
inline constexpr int kTipSortAscending = 14043;
inline constexpr int kTipSortDescending = 14044;
inline constexpr int kTipGoogleMaps = 14045;
inline constexpr int kTipGoogleEarth = 14046;
inline constexpr int kTipUpdateEphemeris = 14047;
// The view tooltips run 14048–14057, each equal to 13000 plus its help id. For example,
// kTipShowStatusBar is 13000 + 1056 = 14056.
inline constexpr int kTipShowMenuBar = 14048;
inline constexpr int kTipShowToolbar = 14049;
inline constexpr int kTipLargeToolbar = 14050;
inline constexpr int kTipWrapToolbar = 14051;
inline constexpr int kTipToolbarBackground = 14052;
inline constexpr int kTipCustomizeToolbar = 14053;
inline constexpr int kTipTableFont = 14054;
inline constexpr int kTipTableBackground = 14055;
inline constexpr int kTipShowStatusBar = 14056;
inline constexpr int kTipPreferences = 14057;
inline constexpr int kTipTomTomHome = 14058;
inline constexpr int kTipForum = 14059;
inline constexpr int kTipProgramHome = 14060;
inline constexpr int kTipContactAuthor = 14061;
// kTipAbout (14062) is the last tooltip id. The tooltip ids therefore cover exactly the commands
// 1000–1062.
inline constexpr int kTipAbout = 14062;

// Column titles.
inline constexpr int kColName = 14100;
// The column title ids are consecutive from 14100. Column index i in the order Name, Longitude,
// Latitude, Phone, Memo, Distance gives kColName + i.
inline constexpr int kColLongitude = 14101;
inline constexpr int kColLatitude = 14102;
inline constexpr int kColPhone = 14103;
inline constexpr int kColMemo = 14104;
// kColDistance (14105) has no matching prompt in the 13103–13107 run, unlike the five titles
// before it.
inline constexpr int kColDistance = 14105;

// Document titles, messages, file filters, paths and ephemeris texts.
inline constexpr int kUntitled = 14200;
// kFavoritesName (14201) and kStatusPoiLabel (14202) directly follow kUntitled (14200).
inline constexpr int kFavoritesName = 14201;
inline constexpr int kStatusPoiLabel = 14202;
inline constexpr int kMsgNameExists = 14203;
inline constexpr int kMsgNameEmpty = 14204;
// kMsgBasePointCoordinateEmpty (14205) is followed by a gap. The ids 14206–14209 have no name, and
// the next id is kTitleOpen at 14210.
inline constexpr int kMsgBasePointCoordinateEmpty = 14205;
// The four dialog titles, 14210–14213, are consecutive in the order open, save as, import, export.
inline constexpr int kTitleOpen = 14210;
inline constexpr int kTitleSaveAs = 14211;
inline constexpr int kTitleImport = 14212;
inline constexpr int kTitleExport = 14213;
// The file messages run from kMsgDuplicatesDropped (14214) to kMsgNameBadChars (14226) without a
// gap.
inline constexpr int kMsgDuplicatesDropped = 14214;
inline constexpr int kMsgSaveCurrentFile = 14215;
inline constexpr int kMsgCannotReadFile = 14216;
inline constexpr int kMsgCannotOpenFile = 14217;
inline constexpr int kMsgFileOutOfMemory = 14218;
inline constexpr int kMsgFileUnreadable = 14219;
inline constexpr int kMsgCannotSaveFile = 14220;
inline constexpr int kMsgDiskError = 14221;
inline constexpr int kMsgBadLongitude = 14222;
inline constexpr int kMsgBadLatitude = 14223;
inline constexpr int kMsgFileCorrupt = 14224;
inline constexpr int kMsgBadPhone = 14225;
inline constexpr int kMsgNameBadChars = 14226;
// The filter ids run 14227–14247. For each of Csv, Asc, Poi and Txt there is a generic id followed
// by Ansi, Unicode and Utf8 variants. For example, Csv is 14232 and its variants are 14233–14235.
inline constexpr int kFilterOv2 = 14227;
inline constexpr int kFilterPhonebook = 14228;
inline constexpr int kFilterKml = 14229;
inline constexpr int kFilterGpx = 14230;
inline constexpr int kFilterGpi = 14231;
inline constexpr int kFilterCsv = 14232;
inline constexpr int kFilterCsvAnsi = 14233;
inline constexpr int kFilterCsvUnicode = 14234;
inline constexpr int kFilterCsvUtf8 = 14235;
// kFilterAsc (14236) starts its group of four. Base + 1, + 2 and + 3 give the Ansi, Unicode and
// Utf8 variants, a spacing shared by the Csv, Poi and Txt groups.
inline constexpr int kFilterAsc = 14236;
inline constexpr int kFilterAscAnsi = 14237;
inline constexpr int kFilterAscUnicode = 14238;
inline constexpr int kFilterAscUtf8 = 14239;
inline constexpr int kFilterPoi = 14240;
inline constexpr int kFilterPoiAnsi = 14241;
inline constexpr int kFilterPoiUnicode = 14242;
inline constexpr int kFilterPoiUtf8 = 14243;
inline constexpr int kFilterTxt = 14244;
inline constexpr int kFilterTxtAnsi = 14245;
inline constexpr int kFilterTxtUnicode = 14246;
inline constexpr int kFilterTxtUtf8 = 14247;
// The two label ids, 14248 and 14249, sit between the filters and the settings validation messages
// at 14250–14251.
inline constexpr int kLabelWindowsFileName = 14248;
inline constexpr int kLabelTomTomName = 14249;
inline constexpr int kMsgBadFileCount = 14250;
inline constexpr int kMsgBadBackupInterval = 14251;
inline constexpr int kMsgCannotStartMail = 14252;
// kPathDesktop is 14253 and kPathMyDocuments is 14255. No constant here is numbered 14254, so the
// path ids are not one contiguous run.
inline constexpr int kPathDesktop = 14253;
inline constexpr int kPathMyDocuments = 14255;
inline constexpr int kPathSharedDocuments = 14256;
inline constexpr int kPathPublicDocuments = 14257;
// The retry and clipboard messages occupy 14258–14260, just before the ephemeris block.
inline constexpr int kMsgReadOnlyRetry = 14258;
inline constexpr int kMsgClipboardBusy = 14259;
inline constexpr int kMsgClipboardOutOfMemory = 14260;
// The ephemeris ids run 14261–14280. kButtonClose (14278) sits between kEphemDone (14277) and
// kEphemCannotUpdate (14279), so a range test over 14261–14280 also catches that button id.
inline constexpr int kEphemFolder = 14261;
inline constexpr int kEphemConnecting = 14262;
inline constexpr int kEphemCannotConnect = 14263;
inline constexpr int kEphemUrlGlobalLocate = 14264;
inline constexpr int kEphemUrlSirfStar = 14265;
inline constexpr int kEphemArchiveName = 14266;
inline constexpr int kEphemFileGlobalLocate = 14267;
inline constexpr int kEphemFileSirfStar = 14268;
inline constexpr int kEphemMetaFile = 14269;
inline constexpr int kEphemDetecting = 14270;
inline constexpr int kEphemCannotDetect = 14271;
inline constexpr int kEphemDownloading = 14272;
inline constexpr int kEphemCannotStore = 14273;
inline constexpr int kEphemExpandTool = 14274;
inline constexpr int kEphemExpandParams = 14275;
inline constexpr int kEphemUpdating = 14276;
inline constexpr int kEphemDone = 14277;
inline constexpr int kButtonClose = 14278;
inline constexpr int kEphemCannotUpdate = 14279;
inline constexpr int kEphemCannotDownload = 14280;
// The two registry-key ids, 14281 and 14282, are followed by the map-application temp file and
// window title ids at 14283 and 14284.
inline constexpr int kRegKeyTomTomHome = 14281;
inline constexpr int kRegKeyGoogleEarth = 14282;
inline constexpr int kGoogleEarthTempFile = 14283;
inline constexpr int kGoogleEarthWindowTitle = 14284;
// The KML header, placemark and trailer ids are consecutive, 14285–14287.
inline constexpr int kKmlHeader = 14285;
inline constexpr int kKmlPlacemark = 14286;
inline constexpr int kKmlTrailer = 14287;
inline constexpr int kFilterImages = 14288;
inline constexpr int kTitleTableBackground = 14289;
// The program and window class ids, 14290–14293, come in title/class pairs: own title, own class,
// sibling title, sibling class.
inline constexpr int kProgramTitle = 14290;
inline constexpr int kWindowClass = 14291;
inline constexpr int kSiblingTitle = 14292;
inline constexpr int kSiblingWindowClass = 14293;
inline constexpr int kMsgDiscardFile = 14294;
inline constexpr int kMsgOnlyOneFile = 14295;
// The three check ids 14296–14298 mirror the check progress ids 13130–13132, offset by 1166.
inline constexpr int kCheckSimilarNames = 14296;
inline constexpr int kCheckNearDistances = 14297;
inline constexpr int kCheckEmptyCoordinates = 14298;
// kMsgBadDistance (14299) ends the 14200 block.
inline constexpr int kMsgBadDistance = 14299;

// Check results, speed cameras, geocoding and the map page.
inline constexpr int kMsgCheckDone = 14300;
// After kKmlTagPlacemark (14301), the ids 14302–14303 are unnamed. kKmlTagDescription is 14304,
// then 14305–14307 are unnamed, then kKmlTagDescriptionEnd is 14308. Nothing is named 14309–14313.
inline constexpr int kKmlTagPlacemark = 14301;
inline constexpr int kKmlTagDescription = 14304;
inline constexpr int kKmlTagDescriptionEnd = 14308;
inline constexpr int kTomTomHomeFavoriteUrl = 14314;
// kSpeedCameraName (14315) is followed by the two camera column titles at 14316–14317.
inline constexpr int kSpeedCameraName = 14315;
inline constexpr int kColSpeedLimit = 14316;
inline constexpr int kColCamera = 14317;
// The camera kinds are twelve consecutive ids, 14318–14329. kCameraFixed + k for k from 0 to 11
// gives each kind, so a kind index outside 0–11 lands on an unrelated id.
inline constexpr int kCameraFixed = 14318;
inline constexpr int kCameraMobile = 14319;
inline constexpr int kCameraTrafficLight = 14320;
inline constexpr int kCameraToll = 14321;
inline constexpr int kCameraRestricted = 14322;
inline constexpr int kCameraOther = 14323;
inline constexpr int kCameraMobile2 = 14324;
inline constexpr int kCameraAverageStart = 14325;
inline constexpr int kCameraAverageEnd = 14326;
inline constexpr int kCameraTwoWay = 14327;
inline constexpr int kCameraAccidentSpot = 14328;
inline constexpr int kCameraLevelCrossing = 14329;
inline constexpr int kMsgFileIncompatible = 14330;
// The two geocode query ids, 14331 and 14332, precede the four connection and query error messages
// at 14333–14336.
inline constexpr int kGeocodeAddressQuery = 14331;
inline constexpr int kGeocodeLatLngQuery = 14332;
inline constexpr int kMsgCannotConnectMaps = 14333;
inline constexpr int kMsgCannotQueryCoordinates = 14334;
inline constexpr int kMsgCannotQueryAddress = 14335;
inline constexpr int kMsgQueryServiceDenied = 14336;
// kGeocodeStatusOpen (14337) and kGeocodeStatusClose (14341) enclose the three status ids
// 14338–14340 in number order.
inline constexpr int kGeocodeStatusOpen = 14337;
inline constexpr int kGeocodeZeroResults = 14338;
inline constexpr int kGeocodeOverQueryLimit = 14339;
inline constexpr int kGeocodeRequestDenied = 14340;
inline constexpr int kGeocodeStatusClose = 14341;
// The address ids follow the same open/close layout: 14342, the house number prefix at 14343, then
// 14344.
inline constexpr int kGeocodeAddressOpen = 14342;
inline constexpr int kGeocodeHouseNumberPrefix = 14343;
inline constexpr int kGeocodeAddressClose = 14344;
// The location pair 14345/14350 encloses the latitude pair 14346/14347 and the longitude pair
// 14348/14349, nesting by number.
inline constexpr int kGeocodeLocationOpen = 14345;
inline constexpr int kGeocodeLatOpen = 14346;
inline constexpr int kGeocodeLatClose = 14347;
inline constexpr int kGeocodeLngOpen = 14348;
inline constexpr int kGeocodeLngClose = 14349;
inline constexpr int kGeocodeLocationClose = 14350;
inline constexpr int kGeocodeMemoCutChars = 14351;
inline constexpr int kGeocodeMemoWithAddress = 14352;
// The two country ids, 14353 and 14354, close the geocoding ids before kMsgMapUnavailable at
// 14355.
inline constexpr int kGeocodeCountryZh = 14353;
inline constexpr int kGeocodeCountryEn = 14354;
inline constexpr int kMsgMapUnavailable = 14355;
inline constexpr int kMapTerminate = 14356;
inline constexpr int kAboutBlank = 14357;
// The script and style ids run 14358–14362, just before the ten map variable ids.
inline constexpr int kMapScriptTag = 14358;
inline constexpr int kMapLocalScriptTag = 14359;
inline constexpr int kMapTypeScriptFile = 14360;
inline constexpr int kMapStyleOpen = 14361;
inline constexpr int kMapStyleFont = 14362;
// The map variable ids are ten consecutive values, 14363–14372. kMapVarMarkerImgUrl + i reaches
// each one in declaration order.
inline constexpr int kMapVarMarkerImgUrl = 14363;
inline constexpr int kMapVarLngFirst = 14364;
inline constexpr int kMapVarDmsFormat = 14365;
inline constexpr int kMapVarCompassDir = 14366;
inline constexpr int kMapVarMetricUnit = 14367;
inline constexpr int kMapVarSafetyCamera = 14368;
inline constexpr int kMapVarRichPoiFile = 14369;
inline constexpr int kMapVarUseCookie = 14370;
inline constexpr int kMapVarUpdateMemo = 14371;
inline constexpr int kMapVarFlashRoute = 14372;
// kMapLoadMarkerOpen (14373) and kMapAddMarker (14374) directly precede the region ids.
inline constexpr int kMapLoadMarkerOpen = 14373;
inline constexpr int kMapAddMarker = 14374;
// The region ids 14375–14383 and the language ids 14384–14392 list the same nine regions in the
// same order. Each language id is its region id plus 9, for example kMapRegionJapan 14382 + 9 =
// 14391, kMapLangJapan.
inline constexpr int kMapRegionTaiwan = 14375;
inline constexpr int kMapRegionChina = 14376;
inline constexpr int kMapRegionUsa = 14377;
inline constexpr int kMapRegionUk = 14378;
inline constexpr int kMapRegionAustralia = 14379;
inline constexpr int kMapRegionFrance = 14380;
inline constexpr int kMapRegionGermany = 14381;
inline constexpr int kMapRegionJapan = 14382;
inline constexpr int kMapRegionSpain = 14383;
inline constexpr int kMapLangTaiwan = 14384;
inline constexpr int kMapLangChina = 14385;
inline constexpr int kMapLangUsa = 14386;
inline constexpr int kMapLangUk = 14387;
inline constexpr int kMapLangAustralia = 14388;
inline constexpr int kMapLangFrance = 14389;
inline constexpr int kMapLangGermany = 14390;
inline constexpr int kMapLangJapan = 14391;
inline constexpr int kMapLangSpain = 14392;
// kBrowserDone (14393) and kJavascriptScheme (14394) sit between the language ids and the event
// ids.
inline constexpr int kBrowserDone = 14393;
inline constexpr int kJavascriptScheme = 14394;
// The events from 14395 onward pair with the map help ids 1255 below them. kEventUndo (14399)
// matches kMapHelpUndo (13144).
inline constexpr int kEventAdd = 14395;
inline constexpr int kEventInsert = 14396;
inline constexpr int kEventRemove = 14397;
inline constexpr int kEventUpdate = 14398;
inline constexpr int kEventUndo = 14399;

// Map link names, merge, favourites, GPX, phonebook, update notice and device upload.
inline constexpr int kEventDelete = 14400;
// The block split leaves kEventDelete at 14400. It still belongs to the 1255 pairing, because
// 14400 − 1255 = 13145, which is kMapHelpDelete.
inline constexpr int kEventStreetView = 14401;
inline constexpr int kEventImage = 14402;
inline constexpr int kEventSearch = 14403;
inline constexpr int kEventClose = 14404;
inline constexpr int kEventStart = 14405;
inline constexpr int kEventFinish = 14406;
inline constexpr int kEventLsMore = 14407;
inline constexpr int kEventIqrStart = 14408;
inline constexpr int kEventIqrFinish = 14409;
inline constexpr int kEventIqrRoute = 14410;
inline constexpr int kEventIqrDirection = 14411;
inline constexpr int kEventIqrReverse = 14412;
inline constexpr int kEventIqrRemove = 14413;
inline constexpr int kEventIqrShowPrev = 14414;
inline constexpr int kEventIqrShowNext = 14415;
inline constexpr int kEventIqrClose = 14416;
inline constexpr int kEventTmcShowPrev = 14417;
inline constexpr int kEventTmcShowNext = 14418;
inline constexpr int kEventTmcShowSection = 14419;
inline constexpr int kEventFwShowPrev = 14420;
inline constexpr int kEventFwShowNext = 14421;
// kEventLsAdd (14422) through kEventVoid (14427) have no map help partner. 14422 − 1255 = 13167,
// which is kPromptPhoneType, not a map help id.
inline constexpr int kEventLsAdd = 14422;
inline constexpr int kEventLsInsert = 14423;
inline constexpr int kEventLsImage = 14424;
inline constexpr int kEventIqrAdd = 14425;
inline constexpr int kEventFwRemove = 14426;
inline constexpr int kEventVoid = 14427;
// The merge ids are 14428–14429, and the favourites dialog ids follow at 14430–14433.
inline constexpr int kMergeText = 14428;
inline constexpr int kMergeSerial = 14429;
inline constexpr int kTitleOpenFavorites = 14430;
inline constexpr int kLabelFavoritesLocation = 14431;
inline constexpr int kCheckIncludeHomeRecent = 14432;
inline constexpr int kMapSettingsFile = 14433;
// The category ids run 14434–14436. The ids 14437–14441 are unnamed, and kMsgDiskStructure follows
// at 14442.
inline constexpr int kCategoryFavorite = 14434;
inline constexpr int kCategoryHome = 14435;
inline constexpr int kCategoryRecent = 14436;
inline constexpr int kMsgDiskStructure = 14442;
inline constexpr int kMsgNameConflict = 14443;
inline constexpr int kMsgCannotRename = 14444;
inline constexpr int kMsgNamesConverted = 14445;
// kGpxTagWpt is 14446, and 14447–14455 have no name. The GPX output ids then run 14456–14462 in
// writing order: header, wpt, name, cmt, desc, wpt end, trailer.
inline constexpr int kGpxTagWpt = 14446;
inline constexpr int kGpxHeader = 14456;
inline constexpr int kGpxWpt = 14457;
inline constexpr int kGpxName = 14458;
inline constexpr int kGpxCmt = 14459;
inline constexpr int kGpxDesc = 14460;
inline constexpr int kGpxWptEnd = 14461;
inline constexpr int kGpxTrailer = 14462;
// The phone keywords 14463–14466 and the phone types 14467–14470 correspond by position, each type
// being its keyword plus 4. For example, kPhoneKeywordCell 14464 + 4 = 14468, kPhoneTypeMobile.
inline constexpr int kPhoneKeywordDefault = 14463;
inline constexpr int kPhoneKeywordCell = 14464;
inline constexpr int kPhoneKeywordWork = 14465;
inline constexpr int kPhoneKeywordHome = 14466;
inline constexpr int kPhoneTypeGeneral = 14467;
inline constexpr int kPhoneTypeMobile = 14468;
inline constexpr int kPhoneTypeWork = 14469;
inline constexpr int kPhoneTypeHome = 14470;
// kColIcon (14471) is a column title outside the 14100–14105 run, so code that walks the columns
// by kColName + i does not reach it.
inline constexpr int kColIcon = 14471;
inline constexpr int kButtonApply = 14472;
inline constexpr int kAddressMark = 14473;
inline constexpr int kNewPoiName = 14474;
inline constexpr int kNewRecordName = 14475;
// The transfer and extension messages run 14476–14479. The update notice ids follow at
// 14480–14482.
inline constexpr int kMsgSiblingBusy = 14476;
inline constexpr int kMsgSendOutOfMemory = 14477;
inline constexpr int kMsgReceiveMemoryError = 14478;
inline constexpr int kMsgUnsupportedExtension = 14479;
inline constexpr int kUpdateFilePath = 14480;
inline constexpr int kUpdateBalloonTitle = 14481;
inline constexpr int kUpdateBalloonClick = 14482;
// The three startup failure messages, 14483–14485, are consecutive.
inline constexpr int kMsgInitControlsFailed = 14483;
inline constexpr int kMsgRegisterClassFailed = 14484;
inline constexpr int kMsgCreateWindowFailed = 14485;
// kDeviceScheme is 14486, and no id is 14487. The three device path ids follow at 14488–14490.
inline constexpr int kDeviceScheme = 14486;
inline constexpr int kDevicePathPois = 14488;
inline constexpr int kDevicePathDumps = 14489;
inline constexpr int kDevicePathScreendump = 14490;
// The listing query and the two method ids run 14491–14493, ahead of kDeviceDeleteAllName at
// 14494.
inline constexpr int kDeviceQueryListing = 14491;
inline constexpr int kDeviceMethodDelete = 14492;
inline constexpr int kDeviceMethodPost = 14493;
inline constexpr int kDeviceDeleteAllName = 14494;
// The upload ids run 14495–14499. The id 14500 is unnamed, and the listing ids start at 14501.
inline constexpr int kUploadContentType = 14495;
inline constexpr int kUploadPartHead = 14496;
inline constexpr int kUploadPartType = 14497;
inline constexpr int kUploadBoundary = 14498;
inline constexpr int kUploadEnd = 14499;

// Device listing and dialogs, screenshots and folder conversion.
inline constexpr int kListingLinkTextStart = 14501;
// The listing markup ids run 14501–14504 as link text start, link end, cell open, cell close.
inline constexpr int kListingLinkEnd = 14502;
inline constexpr int kListingCellOpen = 14503;
inline constexpr int kListingCellClose = 14504;
// The device column ids run 14505–14511: Name, Date and Size, then Bmp, Ogg, Rpf and Vif.
inline constexpr int kDeviceColName = 14505;
inline constexpr int kDeviceColDate = 14506;
inline constexpr int kDeviceColSize = 14507;
inline constexpr int kDeviceColBmp = 14508;
inline constexpr int kDeviceColOgg = 14509;
inline constexpr int kDeviceColRpf = 14510;
inline constexpr int kDeviceColVif = 14511;
inline constexpr int kDeviceMark = 14512;
inline constexpr int kDeviceLatestScreenshot = 14513;
// The image format ids are five consecutive values, 14514–14518. kImageFormatJpeg + i reaches each
// one.
inline constexpr int kImageFormatJpeg = 14514;
inline constexpr int kImageFormatGif = 14515;
inline constexpr int kImageFormatPng = 14516;
inline constexpr int kImageFormatTiff = 14517;
inline constexpr int kImageFormatBmp = 14518;
// The device and file-system messages run 14519–14533 without a gap.
inline constexpr int kMsgDeviceCannotConnect = 14519;
inline constexpr int kMsgDeviceCannotList = 14520;
inline constexpr int kMsgDeviceCannotRead = 14521;
inline constexpr int kMsgDeviceDeleteConfirm = 14522;
inline constexpr int kMsgDeviceCannotDelete = 14523;
inline constexpr int kMsgDeviceCannotSave = 14524;
inline constexpr int kMsgDeviceCoordinatesEmpty = 14525;
inline constexpr int kMsgDeviceFavoritesLimit = 14526;
inline constexpr int kMsgOverwriteFiles = 14527;
inline constexpr int kMsgFileSystemError = 14528;
inline constexpr int kMsgDeviceOutOfSpace = 14529;
inline constexpr int kMsgUnknownError = 14530;
inline constexpr int kMsgDeleteAllFiles = 14531;
inline constexpr int kMsgCreateFolder = 14532;
inline constexpr int kMsgCannotCreateFolder = 14533;
// kImageSize (14534) precedes the two validation messages for pixels and percent at 14535–14536.
inline constexpr int kImageSize = 14534;
inline constexpr int kMsgBadPixels = 14535;
inline constexpr int kMsgBadPercent = 14536;
inline constexpr int kLabelDumpFolder = 14537;
inline constexpr int kTitleDestinationFolder = 14538;
inline constexpr int kTitleConvertFolder = 14539;
// kRadioConvertToOv2 (14540) and kRadioConvertTo (14541) are the two choices of the folder
// conversion dialog. The target ids below list only formats other than the first choice.
inline constexpr int kRadioConvertToOv2 = 14540;
inline constexpr int kRadioConvertTo = 14541;
inline constexpr int kLabelConvertFolder = 14542;
// The target ids 14543–14556 match the filter ids by name only. kFilterKml 14229 → kTargetKml
// 14543 differs by 314, but kFilterCsvAnsi 14233 → kTargetCsvAnsi 14545 differs by 312, so no
// fixed offset links a filter to its target.
inline constexpr int kTargetKml = 14543;
inline constexpr int kTargetGpx = 14544;
inline constexpr int kTargetCsvAnsi = 14545;
inline constexpr int kTargetCsvUnicode = 14546;
inline constexpr int kTargetCsvUtf8 = 14547;
inline constexpr int kTargetAscAnsi = 14548;
inline constexpr int kTargetAscUnicode = 14549;
inline constexpr int kTargetAscUtf8 = 14550;
inline constexpr int kTargetPoiAnsi = 14551;
inline constexpr int kTargetPoiUnicode = 14552;
inline constexpr int kTargetPoiUtf8 = 14553;
inline constexpr int kTargetTxtAnsi = 14554;
inline constexpr int kTargetTxtUnicode = 14555;
inline constexpr int kTargetTxtUtf8 = 14556;
// kMsgFilesConverted (14557) and kLabelToolbarSpacing (14558) end the 14500 block. Nothing is
// named 14559–14599.
inline constexpr int kMsgFilesConverted = 14557;
inline constexpr int kLabelToolbarSpacing = 14558;

// Messages of our own: rows a format cannot carry were left out of the file.
inline constexpr int kMsgLeftOutNoCoordinates = 14600;
// kMsgLeftOutNoPhone (14601) is the highest id and the last entry of kAllIds. Any new constant
// must be inserted into kAllIds at its sorted place, because the list keeps ascending order, and
// std::to_array derives the array length from that list.
inline constexpr int kMsgLeftOutNoPhone = 14601;

// The status help of a command is the string with the command id; its toolbar
// tooltip (and its name in the customise dialog) is the string 13000 + command id.
constexpr int help_for_command(int command) {
    // The command number is returned unchanged, for example help_for_command(1029) is 1029,
    // kHelpFind. Because the function is constexpr, its result can serve where a constant
    // expression is required, such as a case label or a static_assert.
    return command;
}
constexpr int tip_for_command(int command) {
    // 13000 is added to the command number, for example tip_for_command(1029) is 14029, kTipFind.
    // There is no range check, so any int gives 13000 + command. Only inputs 1000–1062 land on a
    // kTip constant named in this file.
    return 13000 + command;
}

// Every id above, in ascending order.
inline constexpr auto kAllIds = std::to_array<int>({
    kHelpFileNew,
    kHelpFileOpen,
    kHelpOpenFavorites,
    kHelpOpenDevice,
    kHelpDumpDevice,
    kHelpFileSave,
    kHelpFileSaveAs,
    kHelpSaveDevice,
    kHelpFileImport,
    kHelpFileExport,
    kHelpQueryName,
    kHelpConvertNames,
    kHelpConvertFormat,
    kHelpExit,
    kHelpUndo,
    kHelpRedo,
    kHelpAddPoi,
    kHelpInsertPoi,
    kHelpMergeFields,
    kHelpEditPoi,
    kHelpDeletePoi,
    kHelpClearFields,
    kHelpCutPoi,
    kHelpCopyPoi,
    kHelpPastePoi,
    kHelpCopyCoordinates,
    kHelpPasteCoordinates,
    kHelpQueryCoordinates,
    kHelpQueryAddress,
    kHelpFind,
    kHelpFindNext,
    kHelpReplace,
    kHelpReplaceNext,
    kHelpAdjustCoordinates,
    kHelpCheckPois,
    kHelpAddFavorite,
    kHelpAddRoute,
    kHelpSelectAll,
    kHelpInvertSelection,
    kHelpMoveUp,
    kHelpMoveDown,
    kHelpSetBasePoint,
    kHelpMyBasePoints,
    kHelpSortAscending,
    kHelpSortDescending,
    kHelpGoogleMaps,
    kHelpGoogleEarth,
    kHelpUpdateEphemeris,
    kHelpShowMenuBar,
    kHelpShowToolbar,
    kHelpLargeToolbar,
    kHelpWrapToolbar,
    kHelpToolbarBackground,
    kHelpCustomizeToolbar,
    kHelpTableFont,
    kHelpTableBackground,
    kHelpShowStatusBar,
    kHelpPreferences,
    kHelpTomTomHome,
    kHelpForum,
    kHelpProgramHome,
    kHelpContactAuthor,
    kHelpAbout,
    kHelpLngFirst,
    kHelpDmsFormat,
    kHelpCompassDirection,
    kHelpFitColumns,
    kHelpClearColumn,
    kHelpClearAddresses,
    kHelpShowDistance,
    kHelpMetricUnit,
    kHelpAdjacentDistance,
    kHelpBasePointDistance,
    kHelpSortColumnAscending,
    kHelpSortColumnDescending,
    kMenuHelpFile,
    kMenuHelpPoi,
    kMenuHelpPosition,
    kMenuHelpTools,
    kMenuHelpHelp,
    kStatusReady,
    kStatusMapHintShift,
    kStatusMapHintMiddle,
    kPromptName,
    kPromptLongitude,
    kPromptLatitude,
    kPromptPhone,
    kPromptMemo,
    kPromptSpeedLimit,
    kPromptCameraKind,
    kPromptTabHint,
    kProgressReading,
    kProgressSaving,
    kProgressImporting,
    kProgressExporting,
    kProgressReadingFavorites,
    kStatusOpenRecent,
    kProgressConvertingNames,
    kProgressConvertingNamesCount,
    kProgressUndo,
    kProgressRedo,
    kProgressMerging,
    kProgressDeleting,
    kProgressClearing,
    kProgressCutting,
    kProgressCopying,
    kProgressPasting,
    kProgressQuerying,
    kProgressReplacing,
    kProgressAdjusting,
    kProgressCheckSimilarNames,
    kProgressCheckNearDistances,
    kProgressCheckEmptyCoordinates,
    kProgressMoving,
    kProgressSorting,
    kProgressChangingFont,
    kProgressUpdatingEphemerisEsc,
    kProgressFittingColumns,
    kProgressShowingMap,
    kStatusSplitterHint,
    kMapHelpAdd,
    kMapHelpInsert,
    kMapHelpRemove,
    kMapHelpUpdate,
    kMapHelpUndo,
    kMapHelpDelete,
    kMapHelpStreetView,
    kMapHelpImage,
    kMapHelpSearch,
    kMapHelpClose,
    kMapHelpStart,
    kMapHelpFinish,
    kMapHelpLocalMore,
    kMapHelpRouteStart,
    kMapHelpRouteFinish,
    kMapHelpRoute,
    kMapHelpRouteDirections,
    kMapHelpRouteReverse,
    kMapHelpRouteRemove,
    kMapHelpRoutePrev,
    kMapHelpRouteNext,
    kMapHelpRouteClose,
    kMapHelpTrafficPrev,
    kMapHelpTrafficNext,
    kMapHelpTrafficSection,
    kMapHelpCameraPrev,
    kMapHelpCameraNext,
    kPromptPhoneType,
    kProgressSendingPois,
    kProgressReceivingPois,
    kProgressReadingDeviceList,
    kProgressReadingDeviceFile,
    kProgressDeletingDeviceFile,
    kProgressSavingToDevice,
    kProgressConvertingFiles,
    kProgressConvertingFilesCount,
    kTipFileNew,
    kTipFileOpen,
    kTipOpenFavorites,
    kTipOpenDevice,
    kTipDumpDevice,
    kTipFileSave,
    kTipFileSaveAs,
    kTipSaveDevice,
    kTipFileImport,
    kTipFileExport,
    kTipQueryName,
    kTipConvertNames,
    kTipConvertFormat,
    kTipExit,
    kTipUndo,
    kTipRedo,
    kTipAddPoi,
    kTipInsertPoi,
    kTipMergeFields,
    kTipEditPoi,
    kTipDeletePoi,
    kTipClearFields,
    kTipCutPoi,
    kTipCopyPoi,
    kTipPastePoi,
    kTipCopyCoordinates,
    kTipPasteCoordinates,
    kTipQueryCoordinates,
    kTipQueryAddress,
    kTipFind,
    kTipFindNext,
    kTipReplace,
    kTipReplaceNext,
    kTipAdjustCoordinates,
    kTipCheckPois,
    kTipAddFavorite,
    kTipAddRoute,
    kTipSelectAll,
    kTipInvertSelection,
    kTipMoveUp,
    kTipMoveDown,
    kTipSetBasePoint,
    kTipMyBasePoints,
    kTipSortAscending,
    kTipSortDescending,
    kTipGoogleMaps,
    kTipGoogleEarth,
    kTipUpdateEphemeris,
    kTipShowMenuBar,
    kTipShowToolbar,
    kTipLargeToolbar,
    kTipWrapToolbar,
    kTipToolbarBackground,
    kTipCustomizeToolbar,
    kTipTableFont,
    kTipTableBackground,
    kTipShowStatusBar,
    kTipPreferences,
    kTipTomTomHome,
    kTipForum,
    kTipProgramHome,
    kTipContactAuthor,
    kTipAbout,
    kColName,
    kColLongitude,
    kColLatitude,
    kColPhone,
    kColMemo,
    kColDistance,
    kUntitled,
    kFavoritesName,
    kStatusPoiLabel,
    kMsgNameExists,
    kMsgNameEmpty,
    kMsgBasePointCoordinateEmpty,
    kTitleOpen,
    kTitleSaveAs,
    kTitleImport,
    kTitleExport,
    kMsgDuplicatesDropped,
    kMsgSaveCurrentFile,
    kMsgCannotReadFile,
    kMsgCannotOpenFile,
    kMsgFileOutOfMemory,
    kMsgFileUnreadable,
    kMsgCannotSaveFile,
    kMsgDiskError,
    kMsgBadLongitude,
    kMsgBadLatitude,
    kMsgFileCorrupt,
    kMsgBadPhone,
    kMsgNameBadChars,
    kFilterOv2,
    kFilterPhonebook,
    kFilterKml,
    kFilterGpx,
    kFilterGpi,
    kFilterCsv,
    kFilterCsvAnsi,
    kFilterCsvUnicode,
    kFilterCsvUtf8,
    kFilterAsc,
    kFilterAscAnsi,
    kFilterAscUnicode,
    kFilterAscUtf8,
    kFilterPoi,
    kFilterPoiAnsi,
    kFilterPoiUnicode,
    kFilterPoiUtf8,
    kFilterTxt,
    kFilterTxtAnsi,
    kFilterTxtUnicode,
    kFilterTxtUtf8,
    kLabelWindowsFileName,
    kLabelTomTomName,
    kMsgBadFileCount,
    kMsgBadBackupInterval,
    kMsgCannotStartMail,
    kPathDesktop,
    kPathMyDocuments,
    kPathSharedDocuments,
    kPathPublicDocuments,
    kMsgReadOnlyRetry,
    kMsgClipboardBusy,
    kMsgClipboardOutOfMemory,
    kEphemFolder,
    kEphemConnecting,
    kEphemCannotConnect,
    kEphemUrlGlobalLocate,
    kEphemUrlSirfStar,
    kEphemArchiveName,
    kEphemFileGlobalLocate,
    kEphemFileSirfStar,
    kEphemMetaFile,
    kEphemDetecting,
    kEphemCannotDetect,
    kEphemDownloading,
    kEphemCannotStore,
    kEphemExpandTool,
    kEphemExpandParams,
    kEphemUpdating,
    kEphemDone,
    kButtonClose,
    kEphemCannotUpdate,
    kEphemCannotDownload,
    kRegKeyTomTomHome,
    kRegKeyGoogleEarth,
    kGoogleEarthTempFile,
    kGoogleEarthWindowTitle,
    kKmlHeader,
    kKmlPlacemark,
    kKmlTrailer,
    kFilterImages,
    kTitleTableBackground,
    kProgramTitle,
    kWindowClass,
    kSiblingTitle,
    kSiblingWindowClass,
    kMsgDiscardFile,
    kMsgOnlyOneFile,
    kCheckSimilarNames,
    kCheckNearDistances,
    kCheckEmptyCoordinates,
    kMsgBadDistance,
    kMsgCheckDone,
    kKmlTagPlacemark,
    kKmlTagDescription,
    kKmlTagDescriptionEnd,
    kTomTomHomeFavoriteUrl,
    kSpeedCameraName,
    kColSpeedLimit,
    kColCamera,
    kCameraFixed,
    kCameraMobile,
    kCameraTrafficLight,
    kCameraToll,
    kCameraRestricted,
    kCameraOther,
    kCameraMobile2,
    kCameraAverageStart,
    kCameraAverageEnd,
    kCameraTwoWay,
    kCameraAccidentSpot,
    kCameraLevelCrossing,
    kMsgFileIncompatible,
    kGeocodeAddressQuery,
    kGeocodeLatLngQuery,
    kMsgCannotConnectMaps,
    kMsgCannotQueryCoordinates,
    kMsgCannotQueryAddress,
    kMsgQueryServiceDenied,
    kGeocodeStatusOpen,
    kGeocodeZeroResults,
    kGeocodeOverQueryLimit,
    kGeocodeRequestDenied,
    kGeocodeStatusClose,
    kGeocodeAddressOpen,
    kGeocodeHouseNumberPrefix,
    kGeocodeAddressClose,
    kGeocodeLocationOpen,
    kGeocodeLatOpen,
    kGeocodeLatClose,
    kGeocodeLngOpen,
    kGeocodeLngClose,
    kGeocodeLocationClose,
    kGeocodeMemoCutChars,
    kGeocodeMemoWithAddress,
    kGeocodeCountryZh,
    kGeocodeCountryEn,
    kMsgMapUnavailable,
    kMapTerminate,
    kAboutBlank,
    kMapScriptTag,
    kMapLocalScriptTag,
    kMapTypeScriptFile,
    kMapStyleOpen,
    kMapStyleFont,
    kMapVarMarkerImgUrl,
    kMapVarLngFirst,
    kMapVarDmsFormat,
    kMapVarCompassDir,
    kMapVarMetricUnit,
    kMapVarSafetyCamera,
    kMapVarRichPoiFile,
    kMapVarUseCookie,
    kMapVarUpdateMemo,
    kMapVarFlashRoute,
    kMapLoadMarkerOpen,
    kMapAddMarker,
    kMapRegionTaiwan,
    kMapRegionChina,
    kMapRegionUsa,
    kMapRegionUk,
    kMapRegionAustralia,
    kMapRegionFrance,
    kMapRegionGermany,
    kMapRegionJapan,
    kMapRegionSpain,
    kMapLangTaiwan,
    kMapLangChina,
    kMapLangUsa,
    kMapLangUk,
    kMapLangAustralia,
    kMapLangFrance,
    kMapLangGermany,
    kMapLangJapan,
    kMapLangSpain,
    kBrowserDone,
    kJavascriptScheme,
    kEventAdd,
    kEventInsert,
    kEventRemove,
    kEventUpdate,
    kEventUndo,
    kEventDelete,
    kEventStreetView,
    kEventImage,
    kEventSearch,
    kEventClose,
    kEventStart,
    kEventFinish,
    kEventLsMore,
    kEventIqrStart,
    kEventIqrFinish,
    kEventIqrRoute,
    kEventIqrDirection,
    kEventIqrReverse,
    kEventIqrRemove,
    kEventIqrShowPrev,
    kEventIqrShowNext,
    kEventIqrClose,
    kEventTmcShowPrev,
    kEventTmcShowNext,
    kEventTmcShowSection,
    kEventFwShowPrev,
    kEventFwShowNext,
    kEventLsAdd,
    kEventLsInsert,
    kEventLsImage,
    kEventIqrAdd,
    kEventFwRemove,
    kEventVoid,
    kMergeText,
    kMergeSerial,
    kTitleOpenFavorites,
    kLabelFavoritesLocation,
    kCheckIncludeHomeRecent,
    kMapSettingsFile,
    kCategoryFavorite,
    kCategoryHome,
    kCategoryRecent,
    kMsgDiskStructure,
    kMsgNameConflict,
    kMsgCannotRename,
    kMsgNamesConverted,
    kGpxTagWpt,
    kGpxHeader,
    kGpxWpt,
    kGpxName,
    kGpxCmt,
    kGpxDesc,
    kGpxWptEnd,
    kGpxTrailer,
    kPhoneKeywordDefault,
    kPhoneKeywordCell,
    kPhoneKeywordWork,
    kPhoneKeywordHome,
    kPhoneTypeGeneral,
    kPhoneTypeMobile,
    kPhoneTypeWork,
    kPhoneTypeHome,
    kColIcon,
    kButtonApply,
    kAddressMark,
    kNewPoiName,
    kNewRecordName,
    kMsgSiblingBusy,
    kMsgSendOutOfMemory,
    kMsgReceiveMemoryError,
    kMsgUnsupportedExtension,
    kUpdateFilePath,
    kUpdateBalloonTitle,
    kUpdateBalloonClick,
    kMsgInitControlsFailed,
    kMsgRegisterClassFailed,
    kMsgCreateWindowFailed,
    kDeviceScheme,
    kDevicePathPois,
    kDevicePathDumps,
    kDevicePathScreendump,
    kDeviceQueryListing,
    kDeviceMethodDelete,
    kDeviceMethodPost,
    kDeviceDeleteAllName,
    kUploadContentType,
    kUploadPartHead,
    kUploadPartType,
    kUploadBoundary,
    kUploadEnd,
    kListingLinkTextStart,
    kListingLinkEnd,
    kListingCellOpen,
    kListingCellClose,
    kDeviceColName,
    kDeviceColDate,
    kDeviceColSize,
    kDeviceColBmp,
    kDeviceColOgg,
    kDeviceColRpf,
    kDeviceColVif,
    kDeviceMark,
    kDeviceLatestScreenshot,
    kImageFormatJpeg,
    kImageFormatGif,
    kImageFormatPng,
    kImageFormatTiff,
    kImageFormatBmp,
    kMsgDeviceCannotConnect,
    kMsgDeviceCannotList,
    kMsgDeviceCannotRead,
    kMsgDeviceDeleteConfirm,
    kMsgDeviceCannotDelete,
    kMsgDeviceCannotSave,
    kMsgDeviceCoordinatesEmpty,
    kMsgDeviceFavoritesLimit,
    kMsgOverwriteFiles,
    kMsgFileSystemError,
    kMsgDeviceOutOfSpace,
    kMsgUnknownError,
    kMsgDeleteAllFiles,
    kMsgCreateFolder,
    kMsgCannotCreateFolder,
    kImageSize,
    kMsgBadPixels,
    kMsgBadPercent,
    kLabelDumpFolder,
    kTitleDestinationFolder,
    kTitleConvertFolder,
    kRadioConvertToOv2,
    kRadioConvertTo,
    kLabelConvertFolder,
    kTargetKml,
    kTargetGpx,
    kTargetCsvAnsi,
    kTargetCsvUnicode,
    kTargetCsvUtf8,
    kTargetAscAnsi,
    kTargetAscUnicode,
    kTargetAscUtf8,
    kTargetPoiAnsi,
    kTargetPoiUnicode,
    kTargetPoiUtf8,
    kTargetTxtAnsi,
    kTargetTxtUnicode,
    kTargetTxtUtf8,
    kMsgFilesConverted,
    kLabelToolbarSpacing,
    kMsgLeftOutNoCoordinates,
    kMsgLeftOutNoPhone,
});

}  // namespace orv::str
