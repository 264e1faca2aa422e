#include "ucommon/text_forms.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "ucommon/item_forms.h"
#include "ucommon/vector_kernel.h"

namespace {

using item_forms::kTables;

// The items of a fixed size: `kWidth` characters of an entry of `table`,
// which a writer may copy whole.
template <TItem kItem>
struct TFixedItem;
template <>
struct TFixedItem<TItem::kHexWithSpace> {
  static constexpr std::size_t kWidth = 5;
  static constexpr const auto& table = kTables.hex;
};
template <>
struct TFixedItem<TItem::kBitsWithSpace> {
  static constexpr std::size_t kWidth = 9;
  static constexpr const auto& table = kTables.bits;
};
template <>
struct TFixedItem<TItem::kBits> {
  static constexpr std::size_t kWidth = 8;
  static constexpr const auto& table = kTables.bits;
};
// Characters are formed sixteen at a time, from no table (PutCharacters).
template <>
struct TFixedItem<TItem::kCharacter> {
  static constexpr std::size_t kWidth = 1;
};

// A decimal with its comma takes at most 4 characters (and its entry, 8,
// is copied whole).
template <>
struct TFixedItem<TItem::kDecimal> {
  static constexpr std::size_t kWidth = 4;
};

void WritePiece(TTextOutput& out, char piece) {
  out.Write(piece);
  out.EndWrite();
}

// One item, for a console: it leaves at once.
template <TItem kItem>
void WriteItem(TTextOutput& out, std::uint8_t value, bool first) {
  if constexpr (kItem == TItem::kDecimal) {
    if (first) {
      out.Write(DecimalItem(value));
    } else {
      const std::string_view item = CommaAndDecimalItem(value);
      out.WriteFrom<4>(item.data(), item.size());
    }
  } else if constexpr (kItem == TItem::kCharacter) {
    out.Write(CharacterItem(value));
  } else {
    using TFixed = TFixedItem<kItem>;
    out.Write(std::string_view(TFixed::table[value], TFixed::kWidth));
  }
  out.EndWrite();
}

template <TItem kItem>
void WriteItemByItem(const TTextForm& form, const TBinaryCollection& image,
                     TTextOutput& out) {
  int on_line = 0;
  for (TBinaryCollection::TLength i = 0; i < image.Length(); ++i) {
    if (form.in_lines) {
      if (on_line == 8) {
        WritePiece(out, '\n');
        on_line = 0;
      } else if (on_line == 4) {
        WritePiece(out, '\t');
      }
      ++on_line;
    }
    WriteItem<kItem>(out, image[i], i == 0);
  }
  if (form.ends_line) WritePiece(out, '\n');
}

// Room a block may take beyond its items: the line breaks around it and a
// whole padded table entry copied at its last item.
constexpr std::size_t kSlack = 16;

// Blocks need room for one group of the widest form (eight bit strings
// with their TAB and line break); every stream's buffer but a console's
// has it.
constexpr std::size_t kBlockRoom = 8 * 9 + 2 + kSlack;
static_assert(TTextOutput::BufferFor(false) >= kBlockRoom);

// The characters of `count` bytes, sixteen at a time: a byte from 32 to
// 126 stands for itself, any other for ".".
char* PutCharacters(char* at, const std::uint8_t* bytes, std::size_t count) {
  using vector_kernel::TBytes;
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    TBytes c;
    std::memcpy(&c, bytes + k, sizeof c);
    const TBytes printable = reinterpret_cast<TBytes>(c - 32 < 95);
    const TBytes shown = (c & printable) | ('.' & ~printable);
    std::memcpy(at + k, &shown, sizeof shown);
  }
  for (; k < count; ++k) at[k] = CharacterItem(bytes[k]);
  return at + count;
}

// Where byte `k` of eight read as one number stands in it.
constexpr int ByteShift(int k) {
  return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

// The item of `value` at `at`, copied as a whole padded entry; returns
// where it ends. A decimal comes with its comma; one load of its entry
// gives both its characters and its length.
template <TItem kItem>
[[gnu::always_inline]] inline char* PutItem(char* at, std::uint8_t value) {
  if constexpr (kItem == TItem::kDecimal) {
    std::uint64_t entry;
    std::memcpy(&entry, kTables.decimal[value], sizeof entry);
    std::memcpy(at, &entry, sizeof entry);
    return at + static_cast<std::uint8_t>(entry >> ByteShift(7));
  } else if constexpr (kItem == TItem::kCharacter) {
    *at = CharacterItem(value);
    return at + 1;
  } else {
    using TFixed = TFixedItem<kItem>;
    std::memcpy(at, TFixed::table[value], sizeof TFixed::table[0]);
    return at + TFixed::kWidth;
  }
}

// The items of eight bytes read as one number, so that no byte is read
// again after an item is written; kHalf puts a TAB after the fourth.
template <TItem kItem, bool kHalf>
[[gnu::always_inline]] inline char* PutEight(char* at,
                                             const std::uint8_t* bytes) {
  std::uint64_t eight;
  std::memcpy(&eight, bytes, sizeof eight);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    if (kHalf && k == 4) *at++ = '\t';
    at = PutItem<kItem>(at, static_cast<std::uint8_t>(eight >> ByteShift(k)));
  }
  return at;
}

// The items of bytes [from, to) one after another, at `at`; returns where
// they end. A decimal follows a comma unless it is the image's first.
template <TItem kItem>
[[gnu::always_inline]] inline char* PutRun(char* at, const std::uint8_t* data,
                                           std::size_t from, std::size_t to) {
  if constexpr (kItem == TItem::kCharacter) {
    return PutCharacters(at, data + from, to - from);
  }
  std::size_t i = from;
  if (kItem == TItem::kDecimal && i == 0 && i < to) {
    const std::string_view first = DecimalItem(data[0]);
    std::memcpy(at, first.data(), 3);
    at += first.size();
    ++i;
  }
  for (; i + 8 <= to; i += 8) at = PutEight<kItem, false>(at, data + i);
  for (; i < to; ++i) at = PutItem<kItem>(at, data[i]);
  return at;
}

// The lines of bytes [from, to), where `from` starts a line.
template <TItem kItem>
char* PutLines(char* at, const std::uint8_t* data, std::size_t from,
               std::size_t to) {
  std::size_t i = from;
  if (i == 0 && i < to) {
    // The first line has no line break before it (and a decimal there no
    // comma).
    const std::size_t on_line = std::min<std::size_t>(8, to);
    at = PutRun<kItem>(at, data, 0, std::min<std::size_t>(on_line, 4));
    if (on_line > 4) {
      *at++ = '\t';
      at = PutRun<kItem>(at, data, 4, on_line);
    }
    i = 8;
  }
  for (; i + 8 <= to; i += 8) {
    *at++ = '\n';
    at = PutEight<kItem, true>(at, data + i);
  }
  if (i < to) {
    *at++ = '\n';
    for (std::size_t k = i; k < to; ++k) {
      if (k == i + 4) *at++ = '\t';
      at = PutItem<kItem>(at, data[k]);
    }
  }
  return at;
}

// Forms the image in blocks of whole groups of eight bytes (whole lines),
// as many groups as the stream's buffer takes.
template <TItem kItem, bool kInLines>
void WriteInBlocks(const TBinaryCollection& image, TTextOutput& out) {
  // A group of eight items, with its TAB and line break when in lines.
  constexpr std::size_t kMostPerGroup =
      8 * TFixedItem<kItem>::kWidth + (kInLines ? 2 : 0);
  const std::uint8_t* data = image.Data();
  const std::size_t length = static_cast<std::size_t>(image.Length());
  const std::size_t groups =
      std::max<std::size_t>((out.Capacity() - kSlack) / kMostPerGroup, 1);
  const std::size_t block = groups * 8;
  for (std::size_t start = 0; start < length; start += block) {
    char* const first = out.Room(groups * kMostPerGroup + kSlack);
    const std::size_t end = std::min(length, start + block);
    char* const at = kInLines ? PutLines<kItem>(first, data, start, end)
                              : PutRun<kItem>(first, data, start, end);
    out.Commit(static_cast<std::size_t>(at - first));
  }
}

template <TItem kItem>
void Write(const TTextForm& form, const TBinaryCollection& image,
           TTextOutput& out) {
  if (out.IsConsole() || out.Capacity() < kBlockRoom) {
    WriteItemByItem<kItem>(form, image, out);
    return;
  }
  if (form.in_lines) {
    WriteInBlocks<kItem, true>(image, out);
  } else {
    WriteInBlocks<kItem, false>(image, out);
  }
  if (form.ends_line) WritePiece(out, '\n');
}

}  // namespace

void WriteText(const TTextForm& form, const TBinaryCollection& image,
               TTextOutput& out) {
  switch (form.item) {
    case TItem::kHexWithSpace:
      return Write<TItem::kHexWithSpace>(form, image, out);
    case TItem::kBitsWithSpace:
      return Write<TItem::kBitsWithSpace>(form, image, out);
    case TItem::kBits:
      return Write<TItem::kBits>(form, image, out);
    case TItem::kCharacter:
      return Write<TItem::kCharacter>(form, image, out);
    case TItem::kDecimal:
      return Write<TItem::kDecimal>(form, image, out);
  }
}
