// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "converter/registers.h"
#include "numbers/format.h"

namespace orv::converter {

// One item of a drop-down list: `name` is shown, `code` is the register code
// kept as the item's data. A table ends with the mark {-1, 0, ""}; only a
// `valid` of -1 is ever tested.
struct ValueEntry {
    int valid;
    int code;
    const char* name;
};

// The lists are made at compile time from the register table
// (converter/registers.h): the names of the clock output and the sensor
// current are the table's, those of the gains and data rates are written
// from their numbers.
namespace detail {

// A list's entries, then its end mark.
template <std::size_t N>
struct ValueList {
    ValueEntry entries[N + 1];
};

// A written name and its terminator.
using NameText = std::array<char, 16>;

template <std::size_t N>
constexpr ValueList<N> listOf(const std::array<FieldValue, N>& values) {
    ValueList<N> list{};
    for (std::size_t k = 0; k < N; ++k) {
        list.entries[k] = {1, values[k].code, values[k].name};
    }
    list.entries[N] = {-1, 0, ""};
    return list;
}

template <std::size_t N>
constexpr ValueList<N> listOf(const std::array<int, N>& codes,
                              const std::array<NameText, N>& names) {
    ValueList<N> list{};
    for (std::size_t k = 0; k < N; ++k) {
        list.entries[k] = {1, codes[k], names[k].data()};
    }
    list.entries[N] = {-1, 0, ""};
    return list;
}

// `number`'s text after `blanks` blanks, then `unit`.
constexpr NameText nameOf(std::size_t blanks, const numbers::ConstantText& number,
                          std::string_view unit) {
    NameText name{};
    std::size_t at = 0;
    for (; at < blanks; ++at) {
        name[at] = ' ';
    }
    for (std::size_t k = 0; number[k] != '\0'; ++k) {
        name[at++] = number[k];
    }
    for (const char c : unit) {
        name[at++] = c;
    }
    return name;
}

// How wide a number is in the list's font: a digit as wide as two blanks, a
// point as one.
constexpr std::size_t blanksWide(const numbers::ConstantText& number) {
    std::size_t width = 0;
    for (std::size_t k = 0; number[k] != '\0'; ++k) {
        width += number[k] == '.' ? 1 : 2;
    }
    return width;
}

constexpr std::array<int, kGainCodes.size()> gainCodes() {
    std::array<int, kGainCodes.size()> codes{};
    for (std::size_t k = 0; k < codes.size(); ++k) {
        codes[k] = kGainCodes[k].code;
    }
    return codes;
}

// "1" ... "64".
constexpr std::array<NameText, kGainCodes.size()> gainNames() {
    std::array<NameText, kGainCodes.size()> names{};
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = nameOf(0, numbers::constantText(kGainCodes[k].gain), "");
    }
    return names;
}

constexpr std::array<int, kDataRates.size()> dataRateCodes() {
    std::array<int, kDataRates.size()> codes{};
    for (std::size_t k = 0; k < codes.size(); ++k) {
        codes[k] = kDataRates[k].code;
    }
    return codes;
}

// "     2.5 SPS", "  1000 SPS", "30000 SPS": each rate right-aligned with
// blanks in front to the width of the widest.
constexpr std::array<NameText, kDataRates.size()> dataRateNames() {
    std::size_t widest = 0;
    for (const DataRate& rate : kDataRates) {
        const std::size_t width = blanksWide(numbers::constantText(rate.samplesPerSecond));
        widest = width > widest ? width : widest;
    }
    std::array<NameText, kDataRates.size()> names{};
    for (std::size_t k = 0; k < names.size(); ++k) {
        const numbers::ConstantText number = numbers::constantText(kDataRates[k].samplesPerSecond);
        names[k] = nameOf(widest - blanksWide(number), number, " SPS");
    }
    return names;
}

// Every rate is written exactly: none has more than three decimals.
constexpr bool ratesWrittenExactly() {
    for (const DataRate& rate : kDataRates) {
        const double thousandths = rate.samplesPerSecond * 1000.0;
        if (thousandths != static_cast<double>(static_cast<long long>(thousandths))) {
            return false;
        }
    }
    return true;
}
static_assert(ratesWrittenExactly(), "a data rate the list cannot name");

inline constexpr auto kGainNames = gainNames();
inline constexpr auto kDataRateNames = dataRateNames();

inline constexpr auto kClockOutList = listOf(kClockOutValues);
inline constexpr auto kPgaGainList = listOf(gainCodes(), kGainNames);
inline constexpr auto kSensorCurrentList = listOf(kSensorCurrentValues);
inline constexpr auto kDataRateList = listOf(dataRateCodes(), kDataRateNames);

}  // namespace detail

// ADCON bits 6-5: "Off", "f_CLKIN", "f_CLKIN/2", "f_CLKIN/4".
inline constexpr auto& ClockOutTable = detail::kClockOutList.entries;

// ADCON bits 2-0: "1" to "64".
inline constexpr auto& PgaGainTable = detail::kPgaGainList.entries;

// ADCON bits 4-3: "Off", "0.5 uA", "2 uA", "10 uA".
inline constexpr auto& SensorCurrentTable = detail::kSensorCurrentList.entries;

// DRATE, the whole byte. The names are right-aligned with leading blanks,
// which belong to the names ("     2.5 SPS" ... "30000 SPS").
inline constexpr auto& DataRateTable = detail::kDataRateList.entries;

}  // namespace orv::converter
