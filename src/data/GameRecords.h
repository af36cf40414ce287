#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "data/ByteReader.h"

// Records of the games' data file and executables that keep their stored big-endian bytes;
// the accessors decode fields on demand. Build them only from bytes that exist.

// One car spec: the 14 bytes as stored, then three kinds the readers fill.
struct VlCarSpecEntry {
    std::array<uint8_t, 14> raw{};
    uint8_t exhaust = 0;
    uint8_t muffler = 0;
    uint8_t differential = 1;

    unsigned ModelWord() const { return ReadBE16(raw.data(), 0); }
    bool HasModel() const { return ModelWord() != 0; }
    unsigned PartWord() const { return ReadBE16(raw.data(), 4); }
    unsigned PartBits0() const { return PartWord() & 7; }
    unsigned PartBits3() const { return (PartWord() >> 3) & 7; }
    unsigned PartBits6() const { return (PartWord() >> 6) & 3; }
    unsigned PartBits8() const { return (PartWord() >> 8) & 3; }
    unsigned PartBits10() const { return (PartWord() >> 10) & 3; }
    unsigned PartBits13() const { return (PartWord() >> 13) & 7; }
    uint32_t NamePointer() const { return ReadBE32(raw.data(), 6); }
};

// One driver: the 10 bytes as stored.
struct VlDriverData {
    std::array<uint8_t, 10> raw{};

    // The stored value is the picture id plus one, so 0 (no face) gives -1.
    int FacePictureId() const { return static_cast<int>(ReadBE16(raw.data(), 4)) - 1; }
    uint32_t NamePointer() const { return ReadBE32(raw.data(), 6); }
};

// The pictures of one car as its sprite record and car spec name them; -1 where absent.
struct CarSpriteRefs {
    // The record's two leading bytes: the cockpit variant (byte 1) and the body variant (byte 0).
    int interior_style = 0;
    int body_style = 0;
    int body = -1;
    int chopped_body = -1;
    int air_scoop = -1;
    int rear_bumper = -1;
    int front_bumper = -1;

    friend bool operator==(const CarSpriteRefs&, const CarSpriteRefs&) = default;
};

// A classified ad: the title, the text (lines joined by newlines, "+" lines indented by a
// tab) and the price after the first "$".
struct ClassifiedAd {
    int title_number = 0; // the first four characters of the title as a number
    std::string title;
    std::string text;
    int amount = 0;

    friend bool operator==(const ClassifiedAd&, const ClassifiedAd&) = default;
};

inline constexpr std::size_t kMaxAdText = 2047;

struct ClickBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const ClickBox&, const ClickBox&) = default;
};

// The five click boxes of a car picture, in this order.
enum CarClickBox : int {
    kClickRearBumper = 0,
    kClickFrontBumper = 1,
    kClickRoof = 2,
    kClickTransmission = 3,
    kClickEngine = 4,
};

// A car's picture layout, click boxes and classified ad.
struct CarMetadata_t {
    std::array<uint8_t, 15> sprite_offsets{}; // as in CarModel; 12 (tires y) comes from the catalogue
    ClassifiedAd ad;
    std::array<ClickBox, 5> click_boxes{};
    ClickBox rear_window;
    ClickBox third_point;
    ClickBox gas_cap;
    int air_scoop_sprite = -1;

    friend bool operator==(const CarMetadata_t&, const CarMetadata_t&) = default;
};

// One course segment. The program keeps the extents in sixteenths; the game works in whole units.
struct VlTrackCoordSegment {
    int16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int16_t s1 = 0, s2 = 0; // roadside sprite numbers, 0 none

    // From the 12 stored bytes, with the extents scaled (divided by 16 toward zero).
    static VlTrackCoordSegment FromStored(const unsigned char* bytes) {
        auto word = [bytes](int i) {
            return static_cast<int16_t>(ReadBE16Signed(bytes, static_cast<std::size_t>(i) * 2));
        };
        return {static_cast<int16_t>(word(0) / 16),
                static_cast<int16_t>(word(1) / 16),
                static_cast<int16_t>(word(2) / 16),
                static_cast<int16_t>(word(3) / 16),
                word(4),
                word(5)};
    }
};

// Two roadside objects; positions are stored in sixteenths.
struct VlRoadSideSpriteRecord {
    uint16_t type1 = 0, position1 = 0, type2 = 0, position2 = 0;

    // From the 8 stored bytes, with both positions shifted right by 4.
    static VlRoadSideSpriteRecord FromStored(const unsigned char* bytes) {
        auto word = [bytes](int i) {
            return static_cast<uint16_t>(ReadBE16(bytes, static_cast<std::size_t>(i) * 2));
        };
        return {word(0), static_cast<uint16_t>(word(1) >> 4), word(2), static_cast<uint16_t>(word(3) >> 4)};
    }
};
