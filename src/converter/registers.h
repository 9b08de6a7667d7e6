// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The converter's eleven registers and their fields: the one table that the
// window's lists (value_tables.h), the analysis's scale, the command line's
// words, report and help, the noise table and the simulated converter all
// read. A register, a field or a value of a field is added here alone.
namespace orv::converter {

// --- The registers ---------------------------------------------------------

// The eleven one-byte registers, by address.
enum RegisterAddress : std::uint8_t {
    STATUS = 0x00,
    MUX = 0x01,
    ADCON = 0x02,
    DRATE = 0x03,
    IO = 0x04,
    OFC0 = 0x05,
    OFC1 = 0x06,
    OFC2 = 0x07,
    FSC0 = 0x08,
    FSC1 = 0x09,
    FSC2 = 0x0A,
};

inline constexpr int kRegisterCount = 11;

// Eleven register bytes indexed by address.
using RegisterBytes = std::array<std::uint8_t, kRegisterCount>;

// The last register values the EVM confirmed or a profile loaded.
using RegisterImage = RegisterBytes;

// The register names, by address.
inline constexpr std::array<const char*, kRegisterCount> kRegisterNames = {
    "STATUS", "MUX", "ADCON", "DRATE", "IO", "OFC0", "OFC1", "OFC2", "FSC0", "FSC1", "FSC2"};

// --- The fields ------------------------------------------------------------

// The bits `mask` of the register at `address`. The field's code is its
// bits shifted down to bit 0.
struct RegisterField {
    RegisterAddress address;
    std::uint8_t mask;

    constexpr int shift() const {
        int bits = 0;
        while (bits < 8 && ((mask >> bits) & 1) == 0) {
            ++bits;
        }
        return bits;
    }
    // The mask that clears the field.
    constexpr std::uint8_t clear() const { return static_cast<std::uint8_t>(~mask); }
    constexpr int codeIn(std::uint8_t value) const { return (value & mask) >> shift(); }
    // `value` with the field set to `code`; bits of `code` beyond the field
    // are dropped.
    constexpr std::uint8_t with(std::uint8_t value, int code) const {
        return static_cast<std::uint8_t>((value & clear()) | ((code << shift()) & mask));
    }
};

namespace field {

// STATUS: the converter's identity (read only), the data output's bit
// order (1: least significant first), the automatic calibration, the
// analog input buffer and the data-ready bit (low when a result is ready).
inline constexpr RegisterField kId{STATUS, 0xF0};
inline constexpr RegisterField kOrder{STATUS, 0x08};
inline constexpr RegisterField kAutoCalibration{STATUS, 0x04};
inline constexpr RegisterField kBuffer{STATUS, 0x02};
inline constexpr RegisterField kDataReady{STATUS, 0x01};

// MUX: the positive input, then the negative one (kChannelNames).
inline constexpr RegisterField kPositiveInput{MUX, 0xF0};
inline constexpr RegisterField kNegativeInput{MUX, 0x0F};

// ADCON: the clock output, the sensor-detect current and the gain, each a
// code of the lists below.
inline constexpr RegisterField kClockOut{ADCON, 0x60};
inline constexpr RegisterField kSensorCurrent{ADCON, 0x18};
inline constexpr RegisterField kGain{ADCON, 0x07};

// DRATE, the whole byte: a code of kDataRates.
inline constexpr RegisterField kDataRate{DRATE, 0xFF};

// IO: the four pins from D3 to D0, each with its direction bit (1: input)
// and its level bit (1: high).
struct IoPin {
    const char* name;
    std::uint8_t direction;
    std::uint8_t level;
};
inline constexpr std::array<IoPin, 4> kIoPins{{
    {"D3", 0x80, 0x08},
    {"D2", 0x40, 0x04},
    {"D1", 0x20, 0x02},
    {"D0", 0x10, 0x01},
}};

// The masks a field is set with: cleared with its clear mask, then the code
// shifted to the field's position OR-ed in.
inline constexpr std::uint8_t kGainClear = kGain.clear();
inline constexpr std::uint8_t kSensorCurrentClear = kSensorCurrent.clear();
inline constexpr std::uint8_t kClockOutClear = kClockOut.clear();
inline constexpr std::uint8_t kOrderClear = kOrder.clear();
inline constexpr std::uint8_t kOrderSet = kOrder.mask;
inline constexpr std::uint8_t kBufferClear = kBuffer.clear();
inline constexpr std::uint8_t kBufferSet = kBuffer.mask;
// The direction and the level bits of the pins, in kIoPins' order.
inline constexpr std::array<std::uint8_t, 4> kIoDirection = {
    kIoPins[0].direction, kIoPins[1].direction, kIoPins[2].direction, kIoPins[3].direction};
inline constexpr std::array<std::uint8_t, 4> kIoLevel = {kIoPins[0].level, kIoPins[1].level,
                                                         kIoPins[2].level, kIoPins[3].level};

}  // namespace field

// --- The named values of the fields ----------------------------------------

// A value of a field: its code, the word the command line takes and shows
// for it (matched without regard to case) and the name the window's list
// shows (empty where the window shows the field otherwise). A list is in
// the order the user is offered it.
struct FieldValue {
    int code;
    std::string_view word;
    const char* name;
};

inline constexpr std::array<FieldValue, 4> kClockOutValues{{
    {0, "off", "Off"},
    {1, "clkin", "f_CLKIN"},
    {2, "clkin/2", "f_CLKIN/2"},
    {3, "clkin/4", "f_CLKIN/4"},
}};

// The sensor-detect current, its word in microamperes.
inline constexpr std::array<FieldValue, 4> kSensorCurrentValues{{
    {0, "off", "Off"},
    {1, "0.5", "0.5 uA"},
    {2, "2", "2 uA"},
    {3, "10", "10 uA"},
}};

// The one-bit switches: the buffer and the automatic calibration.
inline constexpr std::array<FieldValue, 2> kSwitchValues{{{1, "on", ""}, {0, "off", ""}}};

inline constexpr std::array<FieldValue, 2> kOrderValues{{
    {0, "msb-first", ""},
    {1, "lsb-first", ""},
}};

inline constexpr std::array<FieldValue, 2> kDataReadyValues{{{0, "low", ""}, {1, "high", ""}}};

// The IO pins' direction and level bits.
inline constexpr std::array<FieldValue, 2> kDirectionValues{{{0, "output", ""}, {1, "input", ""}}};
inline constexpr std::array<FieldValue, 2> kLevelValues{{{0, "low", ""}, {1, "high", ""}}};

// The MUX inputs by nibble: 0-7 are AIN0-AIN7, 8 is AINCOM; any nibble
// above 7 selects AINCOM.
inline constexpr std::array<const char*, 9> kChannelNames = {
    "AIN0", "AIN1", "AIN2", "AIN3", "AIN4", "AIN5", "AIN6", "AIN7", "AINCOM"};
inline constexpr int kAinCom = static_cast<int>(kChannelNames.size()) - 1;

// The programmable gain by its code; a code beyond the list (7) gives the
// highest gain.
struct GainCode {
    int code;
    int gain;
};
inline constexpr std::array<GainCode, 7> kGainCodes{{
    {0, 1},
    {1, 2},
    {2, 4},
    {3, 8},
    {4, 16},
    {5, 32},
    {6, 64},
}};
inline constexpr int kHighestGainCode = kGainCodes.back().code;

// One entry of the data-rate list: a DRATE code and its conversions per
// second.
struct DataRate {
    std::uint8_t code;
    double samplesPerSecond;
};

// The data-rate list, slowest first. No code is 0x00.
inline constexpr std::array<DataRate, 16> kDataRates{{
    {0x03, 2.5},
    {0x13, 5.0},
    {0x23, 10.0},
    {0x33, 15.0},
    {0x43, 25.0},
    {0x53, 30.0},
    {0x63, 50.0},
    {0x72, 60.0},
    {0x82, 100.0},
    {0x92, 500.0},
    {0xA1, 1000.0},
    {0xB0, 2000.0},
    {0xC0, 3750.0},
    {0xD0, 7500.0},
    {0xE0, 15000.0},
    {0xF0, 30000.0},
}};

// --- Every field -----------------------------------------------------------

// How a field's code reads.
enum class FieldKind {
    Words,        // the word of its code among `values`
    Number,       // the code itself
    Gain,         // the gain of its code (kGainCodes)
    DataRate,     // the conversions per second of its code (kDataRates)
    Inputs,       // MUX: the positive and the negative input (kChannelNames)
    Pins,         // IO: each pin's direction and level (field::kIoPins)
    Calibration,  // three registers from `bits.address` up, least significant
                  // first, as one 24-bit number
};

// A field as the command line names, reads, shows and sets it. `unit` is
// that of its number or of its words that are numbers.
struct FieldInfo {
    std::string_view key;
    FieldKind kind;
    RegisterField bits;
    std::span<const FieldValue> values;
    std::string_view unit;
    bool settable;
};

// The fields in the order they are shown; the settable ones in the order
// `set` lists them.
inline constexpr std::array<FieldInfo, 13> kFields{{
    {"mux", FieldKind::Inputs, {MUX, 0xFF}, {}, "", true},
    {"gain", FieldKind::Gain, field::kGain, {}, "", true},
    {"rate", FieldKind::DataRate, field::kDataRate, {}, "SPS", true},
    {"buffer", FieldKind::Words, field::kBuffer, kSwitchValues, "", true},
    {"clock-out", FieldKind::Words, field::kClockOut, kClockOutValues, "", true},
    {"sensor", FieldKind::Words, field::kSensorCurrent, kSensorCurrentValues, "uA", true},
    {"id", FieldKind::Number, field::kId, {}, "", false},
    {"order", FieldKind::Words, field::kOrder, kOrderValues, "", false},
    {"auto-calibration", FieldKind::Words, field::kAutoCalibration, kSwitchValues, "", false},
    {"drdy", FieldKind::Words, field::kDataReady, kDataReadyValues, "", false},
    {"io", FieldKind::Pins, {IO, 0xFF}, {}, "", false},
    {"offset", FieldKind::Calibration, {OFC0, 0xFF}, {}, "", false},
    {"full-scale", FieldKind::Calibration, {FSC0, 0xFF}, {}, "", false},
}};

namespace detail {

// Every code of a field's words fits its bits.
constexpr bool wordsFit() {
    for (const FieldInfo& info : kFields) {
        for (const FieldValue& value : info.values) {
            if (value.code < 0 ||
                info.bits.with(0, value.code) >> info.bits.shift() != value.code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(wordsFit(), "a field's value does not fit its bits");

constexpr bool ascending() {
    for (std::size_t k = 1; k < kGainCodes.size(); ++k) {
        if (kGainCodes[k].code != kGainCodes[k - 1].code + 1 ||
            kGainCodes[k].gain <= kGainCodes[k - 1].gain) {
            return false;
        }
    }
    for (std::size_t k = 1; k < kDataRates.size(); ++k) {
        if (kDataRates[k].samplesPerSecond <= kDataRates[k - 1].samplesPerSecond) {
            return false;
        }
    }
    return kGainCodes.front().code == 0;
}
static_assert(ascending(), "gain codes run from 0 up and the gains and data rates rise");

}  // namespace detail

// --- What the fields mean --------------------------------------------------

// A field in plain words: its short name and what its bits choose, as a
// window's tooltip tells a newcomer (fieldDescription).
struct FieldMeaning {
    RegisterField bits;
    const char* name;
    const char* meaning;
};

inline constexpr std::array<FieldMeaning, 19> kFieldMeanings{{
    {field::kId, "ID", "the converter's identity, read only"},
    {field::kOrder, "ORDER", "bit order of the results, 0 most significant first, 1 least"},
    {field::kAutoCalibration, "ACAL", "automatic self-calibration after a change, 1 on"},
    {field::kBuffer, "BUFEN", "analog input buffer, 1 on"},
    {field::kDataReady, "DRDY", "data ready, low while a new result waits"},
    {field::kPositiveInput, "PSEL", "positive input, AIN0 to AIN7 or AINCOM"},
    {field::kNegativeInput, "NSEL", "negative input, AIN0 to AIN7 or AINCOM"},
    {field::kClockOut, "CLK", "clock output pin, off or the input clock divided by 1, 2 or 4"},
    {field::kSensorCurrent, "SDCS", "sensor-detect current sources, off, 0.5, 2 or 10 uA"},
    {field::kGain, "PGA", "programmable gain 1 to 64"},
    {field::kDataRate, "DR", "data rate, 2.5 to 30000 conversions per second"},
    {{IO, field::kIoPins[0].direction}, "DIR3", "direction of pin D3, 0 output, 1 input"},
    {{IO, field::kIoPins[1].direction}, "DIR2", "direction of pin D2, 0 output, 1 input"},
    {{IO, field::kIoPins[2].direction}, "DIR1", "direction of pin D1, 0 output, 1 input"},
    {{IO, field::kIoPins[3].direction}, "DIR0", "direction of pin D0, 0 output, 1 input"},
    {{IO, field::kIoPins[0].level}, "DIO3", "level of pin D3, 0 low, 1 high"},
    {{IO, field::kIoPins[1].level}, "DIO2", "level of pin D2, 0 low, 1 high"},
    {{IO, field::kIoPins[2].level}, "DIO1", "level of pin D1, 0 low, 1 high"},
    {{IO, field::kIoPins[3].level}, "DIO0", "level of pin D0, 0 low, 1 high"},
}};

// A field's bits are one run, which fieldDescription names by its ends.
constexpr bool meaningsContiguous() {
    for (const FieldMeaning& entry : kFieldMeanings) {
        const unsigned run = entry.bits.mask >> entry.bits.shift();
        if (entry.bits.mask == 0 || (run & (run + 1)) != 0) {
            return false;
        }
    }
    return true;
}
static_assert(meaningsContiguous(), "a described field's bits are not one run");

// --- Reading and setting the fields ----------------------------------------

// `value` with the bits of `mask` set or cleared.
constexpr std::uint8_t withBits(std::uint8_t value, std::uint8_t mask, bool set) {
    return static_cast<std::uint8_t>(set ? value | mask : value & ~mask);
}

constexpr std::uint8_t withGain(std::uint8_t adcon, int code) {
    return field::kGain.with(adcon, code);
}
constexpr std::uint8_t withSensorCurrent(std::uint8_t adcon, int code) {
    return field::kSensorCurrent.with(adcon, code);
}
constexpr std::uint8_t withClockOut(std::uint8_t adcon, int code) {
    return field::kClockOut.with(adcon, code);
}
constexpr int gainCode(std::uint8_t adcon) {
    return field::kGain.codeIn(adcon);
}
constexpr int sensorCurrentCode(std::uint8_t adcon) {
    return field::kSensorCurrent.codeIn(adcon);
}
constexpr int clockOutCode(std::uint8_t adcon) {
    return field::kClockOut.codeIn(adcon);
}

// The gain ADCON's gain bits give: 1, 2, 4 ... 64, and 64 for code 7.
constexpr int gainOf(std::uint8_t adcon) {
    const int code = gainCode(adcon);
    return kGainCodes[static_cast<std::size_t>(code > kHighestGainCode ? kHighestGainCode : code)]
        .gain;
}

// The code of `gain`; nothing for a gain not on the list.
constexpr std::optional<int> gainCodeOf(int gain) {
    for (const GainCode& entry : kGainCodes) {
        if (entry.gain == gain) {
            return entry.code;
        }
    }
    return std::nullopt;
}

// Conversions per second of a DRATE code; nothing for a code the list does
// not hold.
constexpr std::optional<double> dataRateOf(std::uint8_t drate) {
    for (const DataRate& entry : kDataRates) {
        if (entry.code == drate) {
            return entry.samplesPerSecond;
        }
    }
    return std::nullopt;
}

// The DRATE code of `samplesPerSecond`; nothing for a rate not on the list.
constexpr std::optional<std::uint8_t> drateOf(double samplesPerSecond) {
    for (const DataRate& entry : kDataRates) {
        if (entry.samplesPerSecond == samplesPerSecond) {
            return entry.code;
        }
    }
    return std::nullopt;
}

struct MuxChannels {
    int positive;
    int negative;
    bool operator==(const MuxChannels&) const = default;
};

constexpr std::uint8_t encodeMux(int positive, int negative) {
    return field::kNegativeInput.with(field::kPositiveInput.with(0, positive), negative);
}

// Any nibble above 7 decodes as AINCOM.
constexpr MuxChannels decodeMux(std::uint8_t value) {
    const int positive = field::kPositiveInput.codeIn(value);
    const int negative = field::kNegativeInput.codeIn(value);
    return {positive > kAinCom ? kAinCom : positive, negative > kAinCom ? kAinCom : negative};
}

// --- Texts -----------------------------------------------------------------

// A field's register, bits and meaning in one line: "ADCON bits 2:0 (PGA):
// programmable gain 1 to 64", "STATUS bit 1 (BUFEN): analog input buffer,
// 1 on"; the bits read from the field's mask. Empty for a field
// kFieldMeanings does not hold.
std::string fieldDescription(RegisterField bits);

// A register value as two upper-case hexadecimal digits.
std::string registerText(std::uint8_t value);

// A 24-bit calibration value as six upper-case hexadecimal digits, most
// significant byte first, from its three register bytes.
std::string calibrationText(std::uint8_t high, std::uint8_t middle, std::uint8_t low);

// The clock output for clock-output code `code` in megahertz, "%2.6fMHz":
// the input clock halved (code - 1) times, 0 when the output is off.
std::string clockOutText(int inputClockHz, int code);

}  // namespace orv::converter
