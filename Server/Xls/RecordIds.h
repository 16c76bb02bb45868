/*
 * Gives the 16-bit numbers that open each record's four-byte header, together with values stored
 * inside BOF records, so that reading and writing agree on them. RecordStream::Next compares ids
 * with kContinue to join a split body, and RecordWriter::Record writes kContinue for whatever
 * exceeds kMaxRecordBody.
 */
#pragma once
// Identifiers of the BIFF8 records this layer writes or reads.

#include <cstdint>

namespace wbs::xls::rec {

constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kExternSheet = 0x0017;
constexpr std::uint16_t kName = 0x0018;
constexpr std::uint16_t kExternName = 0x0023;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
// Has no meaning of its own: its body carries on the record before it, so its place in the stream
// matters.
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kDefColWidth = 0x0055;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kPalette = 0x0092;
constexpr std::uint16_t kNote = 0x001C;
constexpr std::uint16_t kObj = 0x005D;
constexpr std::uint16_t kSxView = 0x00B0;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kMergedCells = 0x00E5;
constexpr std::uint16_t kCondFmt = 0x01B0;
constexpr std::uint16_t kCf = 0x01B1;
constexpr std::uint16_t kDval = 0x01B2;
constexpr std::uint16_t kTxo = 0x01B6;
constexpr std::uint16_t kDv = 0x01BE;
constexpr std::uint16_t kFormat = 0x041E;
// Packs a run of neighbouring RK cells of one row into one record, where kRk holds a single cell.
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kExtSst = 0x00FF;
// The cell holds an index into the strings of the kSst record, not the text itself.
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kSupBook = 0x01AE;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
// Follows a formula whose cached result is text and holds that text.
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kDefaultRowHeight = 0x0225;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kShrFmla = 0x04BC;
// BIFF5 and BIFF8 share this identifier, so only the version number in the body tells them apart.
constexpr std::uint16_t kBof = 0x0809;

// Older BOF identifiers (BIFF2, BIFF3, BIFF4) and the BIFF5/BIFF8 version numbers in BOF.
constexpr std::uint16_t kBofBiff2 = 0x0009;
constexpr std::uint16_t kBofBiff3 = 0x0209;
constexpr std::uint16_t kBofBiff4 = 0x0409;
constexpr std::uint16_t kBiff5Version = 0x0500;
constexpr std::uint16_t kBiff8Version = 0x0600;
// This and the next value are substream types, held in the BOF body after the version.
constexpr std::uint16_t kBofGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

// The largest record body; longer content continues in CONTINUE records.
constexpr std::size_t kMaxRecordBody = 8224;

} // namespace wbs::xls::rec
