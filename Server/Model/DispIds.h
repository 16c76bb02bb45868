/*
 * Joins the two halves of a dispatch call: an object's member table pairs a name with one of these
 * constants, and its Call or the functions behind it choose the work by the same constant. The
 * numbers are a contract with clients that may have stored them, so changing one breaks such a
 * client even though calls by name still work. A constant can serve several objects, as
 * kApplication and kParent do for comments and fonts. The list runs in ascending order, which
 * makes a duplicate easy to spot.
 */
#pragma once
// The dispatch identifiers of the members the server answers: the application's own, so a
// client calling by DISPID reaches the same member as one calling by name.

#include "Platform/Ole/Ole.h"

namespace wbs::dispid {

// Reserved by OLE Automation: Visual Basic's For Each asks for this number, not for the name
// _NewEnum, to get the enumerator.
inline constexpr DISPID kNewEnum = DISPID_NEWENUM; // -4
// Also reserved by OLE: the member reached when an object is used without naming one, as in
// Comments(1).
inline constexpr DISPID kDefault = DISPID_VALUE;   // 0
inline constexpr DISPID kValue = 6;
inline constexpr DISPID kPattern = 95;
inline constexpr DISPID kBold = 96;
// Not a separate setting in a font: ColorIndex and Color (99) read and write the same stored
// colour.
inline constexpr DISPID kColorIndex = 97;
inline constexpr DISPID kColor = 99;
inline constexpr DISPID kItalic = 101;
inline constexpr DISPID kSize = 104;
inline constexpr DISPID kUnderline = 106;
// For a font this has no case of its own: it is what remains after the other members in
// FontObject's switches.
inline constexpr DISPID kName = 110;
inline constexpr DISPID kClear = 111;
inline constexpr DISPID kClearFormats = 112;
inline constexpr DISPID kClearContents = 113;
inline constexpr DISPID kDelete = 117;
inline constexpr DISPID kCount = 118;
inline constexpr DISPID kLineStyle = 119;
inline constexpr DISPID kWeight = 120;
inline constexpr DISPID kWidth = 122;
inline constexpr DISPID kHeight = 123;
inline constexpr DISPID kInterior = 129;
inline constexpr DISPID kHorizontalAlignment = 136;
inline constexpr DISPID kVerticalAlignment = 137;
// On a Comment this is a method with optional arguments, which both reads and changes the text.
inline constexpr DISPID kText = 138;
inline constexpr DISPID kFont = 146;
inline constexpr DISPID kSelection = 147;
inline constexpr DISPID kApplication = 148;
inline constexpr DISPID kParent = 150;
// Kept apart from kDefault, although Comments answers both in one branch: a client may call by
// either number.
inline constexpr DISPID kItem = 170;
inline constexpr DISPID kSaveCopyAs = 175;
inline constexpr DISPID kAdd = 181;
inline constexpr DISPID kNumberFormat = 193;
inline constexpr DISPID kRange = 197;
inline constexpr DISPID kMergeCells = 208;
inline constexpr DISPID kSelect = 235;
inline constexpr DISPID kAddress = 236;
inline constexpr DISPID kAutoFit = 237;
inline constexpr DISPID kCells = 238;
inline constexpr DISPID kColumn = 240;
inline constexpr DISPID kColumns = 241;
inline constexpr DISPID kColumnWidth = 242;
inline constexpr DISPID kCurrentRegion = 243;
inline constexpr DISPID kEntireColumn = 246;
inline constexpr DISPID kEntireRow = 247;
inline constexpr DISPID kOffset = 254;
inline constexpr DISPID kResize = 256;
inline constexpr DISPID kRow = 257;
inline constexpr DISPID kRows = 258;
inline constexpr DISPID kFormula = 261;
inline constexpr DISPID kFormulaR1C1 = 264;
inline constexpr DISPID kHidden = 268;
inline constexpr DISPID kRowHeight = 272;
inline constexpr DISPID kWrapText = 276;
inline constexpr DISPID kClose = 277;
inline constexpr DISPID kCalculate = 279;
inline constexpr DISPID kSave = 283;
// A number of its own beside kSaveAs (1925), so a call by DISPID tells the two apart.
inline constexpr DISPID kSheetSaveAs = 284;
inline constexpr DISPID kFileFormat = 288;
inline constexpr DISPID kFullName = 289;
inline constexpr DISPID kPath = 291;
inline constexpr DISPID kSaved = 298;
inline constexpr DISPID kQuit = 302;
inline constexpr DISPID kActivate = 304;
inline constexpr DISPID kActiveCell = 305;
inline constexpr DISPID kActiveSheet = 307;
inline constexpr DISPID kActiveWorkbook = 308;
inline constexpr DISPID kCalculation = 316;
inline constexpr DISPID kDisplayAlerts = 343;
inline constexpr DISPID kScreenUpdating = 382;
inline constexpr DISPID kUserName = 391;
inline constexpr DISPID kVersion = 392;
inline constexpr DISPID kUsedRange = 412;
inline constexpr DISPID kBorders = 435;
inline constexpr DISPID kNames = 442;
inline constexpr DISPID kSheets = 485;
// The DISPID of a member called Index, not to be confused with parameters::kIndex, the parameter
// list of indexed members.
inline constexpr DISPID kIndex = 486;
inline constexpr DISPID kWorksheets = 494;
inline constexpr DISPID kEnd = 500;
inline constexpr DISPID kNext = 502;
// Comment handles this together with kNext in one case and takes the direction from which of the
// two ids was called.
inline constexpr DISPID kPrevious = 503;
inline constexpr DISPID kCopy = 551;
inline constexpr DISPID kVisible = 558;
inline constexpr DISPID kMerge = 564;
inline constexpr DISPID kWorkbooks = 572;
inline constexpr DISPID kAuthor = 574;
inline constexpr DISPID kComments = 575;
inline constexpr DISPID kMove = 637;
inline constexpr DISPID kOpenCompatible = 682; // the older Open, kept for clients that call it by number
// One cell's comment; kComments (575), one letter longer, is for the collection.
inline constexpr DISPID kComment = 910;
inline constexpr DISPID kRefersTo = 938;
inline constexpr DISPID kRefersToR1C1 = 940;
inline constexpr DISPID kSheetsInNewWorkbook = 993;
inline constexpr DISPID kDefaultFilePath = 1038;
inline constexpr DISPID kRefersToRange = 1160;
inline constexpr DISPID kEnableEvents = 1212;
inline constexpr DISPID kUnMerge = 1384;
inline constexpr DISPID kValue2 = 1388;
inline constexpr DISPID kAddComment = 1389;
inline constexpr DISPID kClearComments = 1390;
// The current Open; kOpenCompatible (682) is its older number, and both have to stay.
inline constexpr DISPID kOpen = 1923;
inline constexpr DISPID kSaveAs = 1925;
// The server's own members, outside the application's numbering.
inline constexpr DISPID kDroppedContent = 0x00010001;
// Application.CalculateFull, numbered here: clients reach it by name.
inline constexpr DISPID kCalculateFull = 0x00010002;

} // namespace wbs::dispid
