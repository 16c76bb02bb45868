#pragma once
// The dispatch identifiers of the members the server answers: the application's own, so a
// client calling by DISPID reaches the same member as one calling by name.

#include "Platform/Ole/Ole.h"

namespace wbs::dispid {

inline constexpr DISPID kDefault = 0;
inline constexpr DISPID kValue = 6;
inline constexpr DISPID kBold = 96;
inline constexpr DISPID kColor = 99;
inline constexpr DISPID kItalic = 101;
inline constexpr DISPID kSize = 104;
inline constexpr DISPID kName = 110;
inline constexpr DISPID kCount = 118;
inline constexpr DISPID kWidth = 122;
inline constexpr DISPID kHeight = 123;
inline constexpr DISPID kInterior = 129;
inline constexpr DISPID kText = 138;
inline constexpr DISPID kFont = 146;
inline constexpr DISPID kApplication = 148;
inline constexpr DISPID kParent = 150;
inline constexpr DISPID kItem = 170;
inline constexpr DISPID kAdd = 181;
inline constexpr DISPID kRange = 197;
inline constexpr DISPID kSelect = 235;
inline constexpr DISPID kAddress = 236;
inline constexpr DISPID kCells = 238;
inline constexpr DISPID kColumn = 240;
inline constexpr DISPID kColumns = 241;
inline constexpr DISPID kColumnWidth = 242;
inline constexpr DISPID kRow = 257;
inline constexpr DISPID kRows = 258;
inline constexpr DISPID kFormula = 261;
inline constexpr DISPID kRowHeight = 272;
inline constexpr DISPID kClose = 277;
inline constexpr DISPID kSave = 283;
inline constexpr DISPID kFullName = 289;
inline constexpr DISPID kPath = 291;
inline constexpr DISPID kSaved = 298;
inline constexpr DISPID kQuit = 302;
inline constexpr DISPID kDisplayAlerts = 343;
inline constexpr DISPID kSheets = 485;
inline constexpr DISPID kIndex = 486;
inline constexpr DISPID kWorksheets = 494;
inline constexpr DISPID kVisible = 558;
inline constexpr DISPID kWorkbooks = 572;
inline constexpr DISPID kOpen = 682;
inline constexpr DISPID kDefaultFilePath = 1038;
inline constexpr DISPID kValue2 = 1388;
inline constexpr DISPID kSaveAs = 1925;

} // namespace wbs::dispid
