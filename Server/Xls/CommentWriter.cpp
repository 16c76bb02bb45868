/*
 * Writes cell comments as text box shapes with their objects, texts and notes. The CommentDrawings
 * constructor goes through the whole workbook first, giving each sheet with comments a drawing
 * number and a range of shape ids; WriteGroup then stores the totals, and WriteComments uses one
 * sheet's range to write its records. Container lengths come before their contents, so inner parts
 * are built or measured first. Shapes, objects and notes are matched by number, which relies on
 * each loop visiting the sheet's comments in the same order.
 */
#include "Server/Xls/CommentWriter.h"

#include "Server/Xls/WriterSupport.h"

#include <algorithm>

namespace wbs::xls {
namespace {

constexpr std::uint16_t kMsoDrawingGroup = 0x00EB;
constexpr std::uint16_t kMsoDrawing = 0x00EC;
// Shape ids are handed out in blocks of this size, and a sheet's drawing starts on a fresh block,
// so two sheets do not share one.
constexpr std::uint32_t kShapesPerCluster = 1024;
constexpr std::size_t kMaxNotes = 0xFFFF;  // object numbers are 16-bit, 0 unused
constexpr std::size_t kMaxNoteAuthor = 54; // the longest author the NOTE record holds
constexpr std::uint16_t kNoteShown = 0x0002; // the NOTE's flag of a comment shown all the time

// OfficeArt record types.
constexpr std::uint16_t kDggContainer = 0xF000;
constexpr std::uint16_t kDgContainer = 0xF002;
constexpr std::uint16_t kSpgrContainer = 0xF003;
constexpr std::uint16_t kSpContainer = 0xF004;
constexpr std::uint16_t kFdgg = 0xF006;
constexpr std::uint16_t kFdg = 0xF008;
constexpr std::uint16_t kFspgr = 0xF009;
constexpr std::uint16_t kFsp = 0xF00A;
constexpr std::uint16_t kFopt = 0xF00B;
constexpr std::uint16_t kClientTextbox = 0xF00D;
constexpr std::uint16_t kClientAnchor = 0xF010;
constexpr std::uint16_t kClientData = 0xF011;
constexpr std::uint16_t kSplitMenuColors = 0xF11E;

constexpr std::uint16_t kTextBoxShape = 202; // msosptTextBox

// Writes the 8 bytes that open each OfficeArt record. The length leaves out these 8 bytes, so a
// parent's length must add them for each child. Version 0x0F marks a container.
void Header(std::string& anOut, std::uint16_t aVersion, std::uint16_t anInstance, std::uint16_t aType,
            std::uint32_t aLength)
{
    // Version takes the low 4 bits and instance the 12 above: version 2 with instance 202 (0xCA)
    // gives 0x0CA2.
    PutU16(anOut, static_cast<std::uint16_t>((aVersion & 0x0F) | (anInstance << 4)));
    PutU16(anOut, aType);
    PutU32(anOut, aLength);
}

// A property table: (id, value) pairs, none complex.
std::string Properties(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> aProperties)
{
    std::string out;
    // A property takes 6 bytes, 2 for the id and 4 for the value, and the instance field carries
    // how many there are.
    Header(out, 3, static_cast<std::uint16_t>(aProperties.size()), kFopt,
           static_cast<std::uint32_t>(aProperties.size() * 6));
    for (const auto& [id, value] : aProperties) {
        PutU16(out, id);
        PutU32(out, value);
    }
    return out;
}

// A comment's box: yellow (the system's tooltip colour), hidden until the cell is pointed at.
const std::string& NoteProperties()
{
    static const std::string properties = Properties({{0x0080, 0},          // lTxid
                                                      {0x00BF, 0x00080008}, // text fitted to the shape
                                                      {0x0181, 0x08000050}, // fill: the tooltip colour
                                                      {0x0183, 0x08000050},
                                                      {0x01BF, 0x00110010},
                                                      {0x01C0, 0x08000051},   // line: the tooltip text colour
                                                      {0x023F, 0x00030003},   // shadow
                                                      {0x03BF, 0x00020002}}); // hidden
    return properties;
}

// The shape's container without its text box record, which goes in the next MSODRAWING; the
// container's length counts it all the same.
std::string NoteShape(std::uint32_t aShapeId, CellAddress aCell)
{
    std::string content;
    Header(content, 2, kTextBoxShape, kFsp, 8);
    PutU32(content, aShapeId);
    PutU32(content, 0x00000A00); // has an anchor, has a shape type
    content += NoteProperties();
    Header(content, 0, 0, kClientAnchor, 18);
    // The box starts one column right of the cell and one row above it: a comment at row 5, column
    // 2 (from zero) spans columns 3 to 5 and rows 4 to 8. Row 0 has no row above it and keeps 0.
    const auto firstColumn = static_cast<std::uint16_t>(std::min<std::uint32_t>(aCell.column + 1, kMaxColumns - 1));
    const auto firstRow = static_cast<std::uint16_t>(aCell.row == 0 ? 0 : aCell.row - 1);
    PutU16(content, 0x0003); // neither moved nor sized with the cells
    PutU16(content, firstColumn);
    PutU16(content, 0x000F);
    PutU16(content, firstRow);
    PutU16(content, 0x000A);
    PutU16(content, static_cast<std::uint16_t>(std::min<std::uint32_t>(firstColumn + 2u, kMaxColumns - 1)));
    PutU16(content, 0x000F);
    PutU16(content, static_cast<std::uint16_t>(std::min<std::uint32_t>(firstRow + 4u, kMaxRows - 1)));
    PutU16(content, 0x0004);
    // Left empty because the object's data goes in the OBJ record that WriteComments writes right
    // after the shape.
    Header(content, 0, 0, kClientData, 0);
    std::string shape;
    Header(shape, 0x0F, 0, kSpContainer, static_cast<std::uint32_t>(content.size() + 8)); // + the text box
    return shape + content;
}

// The fields have fixed widths, so a shape id of 0 measures the same as the real one. The 8 added
// bytes are the text box header, which belongs to the shape though it is written separately.
std::uint32_t NoteShapeLength(CellAddress aCell) { return static_cast<std::uint32_t>(NoteShape(0, aCell).size() + 8); }

// The sheet's drawing, its group and the group's own shape, which the comment shapes follow.
std::string DrawingStart(const SheetData& aSheet, const SheetDrawing& aDrawing)
{
    const auto count = static_cast<std::uint32_t>(aSheet.comments.size());
    std::string patriarch;
    Header(patriarch, 0x0F, 0, kSpContainer, 40);
    Header(patriarch, 1, 0, kFspgr, 16);
    patriarch.append(16, '\0');
    Header(patriarch, 2, 0, kFsp, 8);
    // The group's own shape takes the first id of the range; comment shapes follow from
    // firstShapeId + 1.
    PutU32(patriarch, aDrawing.firstShapeId);
    PutU32(patriarch, 0x00000005); // a group, the patriarch
    // Starts at 48, the 40 bytes of content plus the container's header, then grows by each
    // comment's shape.
    std::uint32_t shapes = static_cast<std::uint32_t>(patriarch.size());
    for (const auto& [cell, comment] : aSheet.comments)
        shapes += NoteShapeLength(cell);
    std::string out;
    // 16 is the whole kFdg record with its header, and 8 is the header of the group container.
    // Both containers' lengths reach over shapes that go out in later MSODRAWING records, so a
    // change to NoteShape must stay in step with NoteShapeLength.
    Header(out, 0x0F, 0, kDgContainer, 16 + 8 + shapes);
    Header(out, 0, static_cast<std::uint16_t>(aDrawing.drawingId), kFdg, 8);
    // The shape count includes the group's own shape, and the next field is the last id used.
    // Three comments in a range starting at 1024 give 4 and 1027.
    PutU32(out, count + 1);
    PutU32(out, aDrawing.firstShapeId + count);
    Header(out, 0x0F, 0, kSpgrContainer, shapes);
    return out + patriarch;
}

std::string NoteObject(std::uint16_t anId)
{
    std::string body;
    PutU16(body, 0x0015); // common object data
    // 18 bytes follow: type, number, flags and 12 zeros. The note's part below likewise states 22,
    // so padding and length must change together.
    PutU16(body, 0x0012);
    PutU16(body, 0x0019); // a note
    PutU16(body, anId);
    PutU16(body, 0x4011); // locked, printed, its line drawn by itself
    body.append(12, '\0');
    PutU16(body, 0x000D); // the note's own data
    PutU16(body, 0x0016);
    body.append(22, '\0');
    PutU32(body, 0); // the end
    return body;
}

// TXO, its characters in CONTINUE records (each starting with its option byte), its two runs.
void WriteText(RecordWriter& aWriter, const SheetData& aSheet, CellAddress aCell, const std::string& aText)
{
    const FileString text = MakeFileString(Utf16OrRefuse(aText, "the comment of " + CellName(aSheet, aCell)));
    // Checked before the count is narrowed to 16 bits, so the cast below cannot lose anything.
    if (text.units.size() > kMaxStringLength)
        Refuse("the comment of " + CellName(aSheet, aCell) + " is longer than 32767 characters");
    const auto count = static_cast<std::uint16_t>(text.units.size());
    std::string body;
    PutU16(body, 0x0212); // left, top, locked text
    PutU16(body, 0);
    body.append(6, '\0');
    PutU16(body, count);
    // Two formatting runs of 8 bytes each; an empty text has none, and no CONTINUE records follow
    // it.
    PutU16(body, count == 0 ? 0 : 16);
    PutU16(body, 0);
    PutU16(body, 0);
    aWriter.Record(rec::kTxo, body);
    if (count == 0)
        return;
    // One byte is set aside for the option byte. The division rounds down, so a two-byte unit is
    // not cut between records.
    const std::size_t perRecord = (rec::kMaxRecordBody - 1) / (text.wide ? 2 : 1);
    for (std::size_t first = 0; first < text.units.size(); first += perRecord) {
        std::string part;
        PutU8(part, text.wide ? 1 : 0);
        for (std::size_t at = first; at < std::min(text.units.size(), first + perRecord); ++at) {
            if (text.wide)
                PutU16(part, static_cast<std::uint16_t>(text.units[at]));
            else
                PutU8(part, static_cast<std::uint8_t>(text.units[at]));
        }
        aWriter.Record(rec::kContinue, part);
    }
    // One run starts at character 0 and one marks the end: a text of 5 characters gets runs at 0
    // and 5.
    std::string runs;
    PutU16(runs, 0);
    PutU16(runs, 0); // the default font
    PutU32(runs, 0);
    PutU16(runs, count); // the last run ends the text
    PutU16(runs, 0);
    PutU32(runs, 0);
    aWriter.Record(rec::kContinue, runs);
}

// The author as the NOTE record holds it: at most 54 characters (a surrogate pair is not split).
FileString NoteAuthor(const SheetData& aSheet, CellAddress aCell, const std::string& anAuthor)
{
    std::u16string units = Utf16OrRefuse(anAuthor, "the comment author of " + CellName(aSheet, aCell));
    if (units.size() > kMaxNoteAuthor) {
        units.resize(kMaxNoteAuthor);
        // A high surrogate in the last place has lost its partner to the cut and is dropped too:
        // when units 54 and 55 form a pair, 53 units remain.
        if (units.back() >= 0xD800 && units.back() < 0xDC00)
            units.pop_back();
    }
    return MakeFileString(std::move(units));
}

std::string NoteRecord(const SheetData& aSheet, CellAddress aCell, std::uint16_t anId, const CellComment& aComment)
{
    std::string body;
    PutU16(body, static_cast<std::uint16_t>(aCell.row));
    PutU16(body, static_cast<std::uint16_t>(aCell.column));
    PutU16(body, aComment.visible ? kNoteShown : 0); // else hidden until pointed at
    // The same number NoteObject wrote for this comment, which ties the note to its box.
    PutU16(body, anId);
    PutFileString(body, NoteAuthor(aSheet, aCell, aComment.author), 2);
    PutU8(body, 0);
    return body;
}

} // namespace

CommentDrawings::CommentDrawings(const WorkbookData& aWorkbook)
{
    for (const SheetData& sheet : aWorkbook.sheets) {
        // A sheet without comments still gets an empty entry, so that positions in mSheets match
        // those of the workbook's sheets.
        if (sheet.comments.empty()) {
            mSheets.emplace_back();
            continue;
        }
        // WriteComments counts objects in 16 bits, so a larger sheet is refused here, before the
        // numbers could wrap and repeat.
        if (sheet.comments.size() > kMaxNotes)
            Refuse("the sheet " + sheet.name + " holds more than 65535 comments, more than the format numbers");
        // The range begins after the blocks already taken, so this must run before the loop below
        // adds this sheet's own. The 1 added leaves ids below 1024 unused.
        const SheetDrawing drawing{++mDrawings, static_cast<std::uint32_t>(mClusters.size() + 1) * kShapesPerCluster};
        // Counts the group's shape as well. With 1500 comments there are 1501 shapes, in blocks of
        // 1024 and 477; if this is the first such sheet, the next one starts at id 3 * 1024 =
        // 3072.
        std::uint32_t shapes = static_cast<std::uint32_t>(sheet.comments.size()) + 1;
        for (; shapes > 0; shapes -= std::min(shapes, kShapesPerCluster))
            mClusters.push_back(Cluster{drawing.drawingId, std::min(shapes, kShapesPerCluster)});
        mShapes += static_cast<std::uint32_t>(sheet.comments.size()) + 1;
        mSheets.push_back(drawing);
    }
}

void CommentDrawings::WriteGroup(RecordWriter& aWriter) const
{
    // Without comments no group is written, and the mClusters.back() below can rely on at least
    // one block.
    if (mDrawings == 0)
        return;
    std::string content;
    Header(content, 0, 0, kFdgg, static_cast<std::uint32_t>(16 + 8 * mClusters.size()));
    // One above the highest id in use: a single block with 4 shapes holds 1024 to 1027 and gives
    // 1028.
    PutU32(content, static_cast<std::uint32_t>(mClusters.size()) * kShapesPerCluster + mClusters.back().shapesUsed);
    // The format counts one block more than the list holds, for the reserved block of ids below
    // 1024.
    PutU32(content, static_cast<std::uint32_t>(mClusters.size() + 1));
    PutU32(content, mShapes);
    PutU32(content, mDrawings);
    for (const Cluster& cluster : mClusters) {
        PutU32(content, cluster.drawingId);
        PutU32(content, cluster.shapesUsed);
    }
    content += Properties({{0x00BF, 0x00080008}, {0x0181, 0x08000041}, {0x01C0, 0x08000040}});
    Header(content, 0, 4, kSplitMenuColors, 16);
    for (const std::uint32_t colour : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
        PutU32(content, colour);
    // The container's header is made last, once the size of its content is known.
    std::string body;
    Header(body, 0x0F, 0, kDggContainer, static_cast<std::uint32_t>(content.size()));
    aWriter.Record(kMsoDrawingGroup, body + content);
}

// aDrawing must be the entry CommentDrawings made for this same sheet, since its id range was
// sized by this sheet's comments. A sheet without comments writes nothing.
void WriteComments(RecordWriter& aWriter, const SheetData& aSheet, const SheetDrawing& aDrawing)
{
    std::uint16_t id = 0;
    std::string textBox;
    Header(textBox, 0, 0, kClientTextbox, 0);
    for (const auto& [cell, comment] : aSheet.comments) {
        ++id;
        const std::string shape = NoteShape(aDrawing.firstShapeId + id, cell);
        // The first record also opens the sheet's drawing and group; later shapes simply continue
        // inside those containers.
        aWriter.Record(kMsoDrawing, id == 1 ? DrawingStart(aSheet, aDrawing) + shape : shape);
        aWriter.Record(rec::kObj, NoteObject(id));
        // The bare text box header completes the shape just before its TXO record, which carries
        // the text itself.
        aWriter.Record(kMsoDrawing, textBox);
        WriteText(aWriter, aSheet, cell, comment.text);
    }
    // Notes come after all the boxes, and counting restarts so that each gets its box's number
    // again.
    id = 0;
    for (const auto& [cell, comment] : aSheet.comments)
        aWriter.Record(rec::kNote, NoteRecord(aSheet, cell, ++id, comment));
}

} // namespace wbs::xls
