// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_table.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "text/ini_file.h"
#include "text/language.h"

namespace kelvoran::model {
namespace {

// Columns: virtual key, alternative virtual key, list index, device usage byte,
// name key. Empty rows carry kNoListIndex.
// clang-format off
constexpr std::array<KeyRow, kKeyTableRows> kKeyTable = {{
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 0
    {0x1B, 0x1B,     37, 0x29, "IDS_KEYBOARD_ESC"},  // 1
    {0x31, 0x31,     26, 0x1E, "IDS_KEYBOARD_1"},  // 2
    {0x32, 0x32,     27, 0x1F, "IDS_KEYBOARD_2"},  // 3
    {0x33, 0x33,     28, 0x20, "IDS_KEYBOARD_3"},  // 4
    {0x34, 0x34,     29, 0x21, "IDS_KEYBOARD_4"},  // 5
    {0x35, 0x35,     30, 0x22, "IDS_KEYBOARD_5"},  // 6
    {0x36, 0x36,     31, 0x23, "IDS_KEYBOARD_6"},  // 7
    {0x37, 0x37,     32, 0x24, "IDS_KEYBOARD_7"},  // 8
    {0x38, 0x38,     33, 0x25, "IDS_KEYBOARD_8"},  // 9
    {0x39, 0x39,     34, 0x26, "IDS_KEYBOARD_9"},  // 10
    {0x30, 0x30,     35, 0x27, "IDS_KEYBOARD_0"},  // 11
    {0xBD, 0xBD,     41, 0x2D, "IDS_KEYBOARD_MINUS"},  // 12
    {0xBB, 0xBB,     42, 0x2E, "IDS_KEYBOARD_EQU"},  // 13
    {0x08, 0x08,     38, 0x2A, "IDS_KEYBOARD_BS"},  // 14
    {0x09, 0x09,     39, 0x2B, "IDS_KEYBOARD_TAB"},  // 15
    {0x51, 0x51,     16, 0x14, "IDS_KEYBOARD_Q"},  // 16
    {0x57, 0x57,     22, 0x1A, "IDS_KEYBOARD_W"},  // 17
    {0x45, 0x45,      4, 0x08, "IDS_KEYBOARD_E"},  // 18
    {0x52, 0x52,     17, 0x15, "IDS_KEYBOARD_R"},  // 19
    {0x54, 0x54,     19, 0x17, "IDS_KEYBOARD_T"},  // 20
    {0x59, 0x59,     24, 0x1C, "IDS_KEYBOARD_Y"},  // 21
    {0x55, 0x55,     20, 0x18, "IDS_KEYBOARD_U"},  // 22
    {0x49, 0x49,      8, 0x0C, "IDS_KEYBOARD_I"},  // 23
    {0x4F, 0x4F,     14, 0x12, "IDS_KEYBOARD_O"},  // 24
    {0x50, 0x50,     15, 0x13, "IDS_KEYBOARD_P"},  // 25
    {0xDB, 0xDB,     43, 0x2F, "IDS_KEYBOARD_SB1"},  // 26
    {0xDD, 0xDD,     44, 0x30, "IDS_KEYBOARD_SB2"},  // 27
    {0x0D, 0x0D,     36, 0x28, "IDS_KEYBOARD_ENTER"},  // 28
    {0xA2, 0xA2,     98, 0xE0, "IDS_KEYBOARD_LCTRL"},  // 29
    {0x41, 0x41,      0, 0x04, "IDS_KEYBOARD_A"},  // 30
    {0x53, 0x53,     18, 0x16, "IDS_KEYBOARD_S"},  // 31
    {0x44, 0x44,      3, 0x07, "IDS_KEYBOARD_D"},  // 32
    {0x46, 0x46,      5, 0x09, "IDS_KEYBOARD_F"},  // 33
    {0x47, 0x47,      6, 0x0A, "IDS_KEYBOARD_G"},  // 34
    {0x48, 0x48,      7, 0x0B, "IDS_KEYBOARD_H"},  // 35
    {0x4A, 0x4A,      9, 0x0D, "IDS_KEYBOARD_J"},  // 36
    {0x4B, 0x4B,     10, 0x0E, "IDS_KEYBOARD_K"},  // 37
    {0x4C, 0x4C,     11, 0x0F, "IDS_KEYBOARD_L"},  // 38
    {0xBA, 0xBA,     46, 0x33, "IDS_KEYBOARD_SEM"},  // 39
    {0xDE, 0xDE,     47, 0x34, "IDS_KEYBOARD_QUOT"},  // 40
    {0xC0, 0xC0,     48, 0x35, "IDS_KEYBOARD_AID1"},  // 41
    {0xA0, 0xA0,     99, 0xE1, "IDS_KEYBOARD_LSHIFT"},  // 42
    {0xDC, 0xDC,     45, 0x31, "IDS_KEYBOARD_AV"},  // 43
    {0x5A, 0x5A,     25, 0x1D, "IDS_KEYBOARD_Z"},  // 44
    {0x58, 0x58,     23, 0x1B, "IDS_KEYBOARD_X"},  // 45
    {0x43, 0x43,      2, 0x06, "IDS_KEYBOARD_C"},  // 46
    {0x56, 0x56,     21, 0x19, "IDS_KEYBOARD_V"},  // 47
    {0x42, 0x42,      1, 0x05, "IDS_KEYBOARD_B"},  // 48
    {0x4E, 0x4E,     13, 0x11, "IDS_KEYBOARD_N"},  // 49
    {0x4D, 0x4D,     12, 0x10, "IDS_KEYBOARD_M"},  // 50
    {0xBC, 0xBC,     49, 0x36, "IDS_KEYBOARD_COMMA"},  // 51
    {0xBE, 0xBE,     50, 0x37, "IDS_KEYBOARD_PER"},  // 52
    {0xBF, 0xBF,     51, 0x38, "IDS_KEYBOARD_VIR"},  // 53
    {0xA1, 0xA1,    103, 0xE5, "IDS_KEYBOARD_RSHIFT"},  // 54
    {0x6A, 0x6A,     81, 0x55, "IDS_KEYBOARD_S_AST"},  // 55
    {0xA4, 0xA4,    100, 0xE2, "IDS_KEYBOARD_LALT"},  // 56
    {0x20, 0x20,     40, 0x2C, "IDS_KEYBOARD_SPACE"},  // 57
    {0x14, 0x14,     78, 0x39, "IDS_KEYBOARD_CAPS"},  // 58
    {0x70, 0x70,     52, 0x3A, "IDS_KEYBOARD_F1"},  // 59
    {0x71, 0x71,     53, 0x3B, "IDS_KEYBOARD_F2"},  // 60
    {0x72, 0x72,     54, 0x3C, "IDS_KEYBOARD_F3"},  // 61
    {0x73, 0x73,     55, 0x3D, "IDS_KEYBOARD_F4"},  // 62
    {0x74, 0x74,     56, 0x3E, "IDS_KEYBOARD_F5"},  // 63
    {0x75, 0x75,     57, 0x3F, "IDS_KEYBOARD_F6"},  // 64
    {0x76, 0x76,     58, 0x40, "IDS_KEYBOARD_F7"},  // 65
    {0x77, 0x77,     59, 0x41, "IDS_KEYBOARD_F8"},  // 66
    {0x78, 0x78,     60, 0x42, "IDS_KEYBOARD_F9"},  // 67
    {0x79, 0x79,     61, 0x43, "IDS_KEYBOARD_F10"},  // 68
    {0x13, 0x13,     65, 0x48, "IDS_KEYBOARD_PAUSE"},  // 69
    {0x91, 0x91,     77, 0x47, "IDS_KEYBOARD_SCROLL"},  // 70
    {0x67, 0x24,     91, 0x5F, "IDS_KEYBOARD_S_7"},  // 71
    {0x68, 0x26,     92, 0x60, "IDS_KEYBOARD_S_8"},  // 72
    {0x69, 0x21,     93, 0x61, "IDS_KEYBOARD_S_9"},  // 73
    {0x6D, 0x6D,     82, 0x56, "IDS_KEYBOARD_S_MINUS"},  // 74
    {0x64, 0x25,     88, 0x5C, "IDS_KEYBOARD_S_4"},  // 75
    {0x65, 0x0C,     89, 0x5D, "IDS_KEYBOARD_S_5"},  // 76
    {0x66, 0x27,     90, 0x5E, "IDS_KEYBOARD_S_6"},  // 77
    {0x6B, 0x6B,     83, 0x57, "IDS_KEYBOARD_S_PLUS"},  // 78
    {0x61, 0x23,     85, 0x59, "IDS_KEYBOARD_S_1"},  // 79
    {0x62, 0x28,     86, 0x5A, "IDS_KEYBOARD_S_2"},  // 80
    {0x63, 0x22,     87, 0x5B, "IDS_KEYBOARD_S_3"},  // 81
    {0x60, 0x2D,     94, 0x62, "IDS_KEYBOARD_S_0"},  // 82
    {0x6E, 0x2E,     95, 0x63, "IDS_KEYBOARD_S_DEL"},  // 83
    {0x2C, 0x2C, 0x8001, 0x00, "IDS_KEYBOARD_SYSREQ"},  // 84
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 85
    {0xE2, 0xE2,     96, 0x64, "IDS_KEYBOARD_K45"},  // 86
    {0x7A, 0x7A,     62, 0x44, "IDS_KEYBOARD_F11"},  // 87
    {0x7B, 0x7B,     63, 0x45, "IDS_KEYBOARD_F12"},  // 88
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 89
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 90
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 91
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 92
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 93
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 94
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 95
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 96
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 97
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 98
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 99
    {0x7C, 0x7C, 0x8002, 0x00, ""},  // 100
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 101
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 102
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 103
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 104
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 105
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 106
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 107
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 108
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 109
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 110
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 111
    {0xF2, 0xF2, 0x8003, 0x88, "IDS_KEYBOARD_ROMA"},  // 112
    {0x19, 0x19, 0x8004, 0x91, "IDS_KEYBOARD_KL"},  // 113
    {0x15, 0x15, 0x8005, 0x90, "IDS_KEYBOARD_KR"},  // 114
    {0xC1, 0xC1, 0x8006, 0x87, "IDS_KEYBOARD_K56"},  // 115
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 116
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 117
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 118
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 119
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 120
    {0x1C, 0x1C, 0x8007, 0x8A, "IDS_KEYBOARD_CHG"},  // 121
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 122
    {0x1D, 0x1D, 0x8008, 0x8B, "IDS_KEYBOARD_N_CHG"},  // 123
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 124
    {0xDC, 0xDC, 0x8009, 0x89, "IDS_KEYBOARD_K14"},  // 125
    {0xC2, 0xC2, 0x800A, 0x85, "IDS_KEYBOARD_K107"},  // 126
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 127
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 128
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 129
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 130
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 131
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 132
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 133
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 134
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 135
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 136
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 137
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 138
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 139
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 140
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 141
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 142
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 143
    {0xB1, 0xB1, 0x800B, 0xD0, "MEDIA_PREV_TRACK_4"},  // 144
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 145
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 146
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 147
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 148
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 149
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 150
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 151
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 152
    {0xB0, 0xB0, 0x800C, 0xD1, "MEDIA_Next_TRACK_5"},  // 153
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 154
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 155
    {0x0D, 0x0D,     84, 0x58, "IDS_KEYBOARD_S_ENTER"},  // 156
    {0xA3, 0xA3,    102, 0xE4, "IDS_KEYBOARD_RCTRL"},  // 157
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 158
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 159
    {0xAD, 0xAD, 0x800D, 0xCD, "MEDIA_MUTE_8"},  // 160
    {0xB7, 0xB7, 0x800E, 0xC4, "MEDIA_CALC_17"},  // 161
    {0xB3, 0xB3, 0x800F, 0xCE, "MEDIA_PALY_PAUSE_2"},  // 162
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 163
    {0xB2, 0xB2, 0x8010, 0xCF, "MEDIA_STOP_PALY_3"},  // 164
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 165
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 166
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 167
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 168
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 169
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 170
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 171
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 172
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 173
    {0xAE, 0xAE, 0x8011, 0xC1, "MEDIA_V_LOW_6"},  // 174
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 175
    {0xAF, 0xAF, 0x8012, 0xC0, "MEDIA_V_ADD_7"},  // 176
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 177
    {0xAC, 0xAC, 0x8013, 0xC7, "MEDIA_WWW_HOME_9"},  // 178
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 179
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 180
    {0x6F, 0x6F,     80, 0x54, "IDS_KEYBOARD_S_VIR"},  // 181
    {0xA1, 0xA1,    103, 0xE5, "IDS_KEYBOARD_RSHIFT"},  // 182
    {0x2C, 0x2C,     64, 0x46, "IDS_KEYBOARD_PRINT"},  // 183
    {0xA5, 0xA5,    104, 0xE6, "IDS_KEYBOARD_RALT"},  // 184
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 185
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 186
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 187
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 188
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 189
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 190
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 191
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 192
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 193
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 194
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 195
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 196
    {0x90, 0x90,     79, 0x53, "IDS_KEYBOARD_NUM"},  // 197
    {0x03, 0x03,     66, 0x48, "IDS_KEYBOARD_BREAK"},  // 198
    {0x24, 0x24,     69, 0x4A, "IDS_KEYBOARD_HOME"},  // 199
    {0x26, 0x26,     73, 0x52, "IDS_KEYBOARD_UP"},  // 200
    {0x21, 0x21,     71, 0x4B, "IDS_KEYBOARD_PAGE_UP"},  // 201
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 202
    {0x25, 0x25,     75, 0x50, "IDS_KEYBOARD_LEFT"},  // 203
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 204
    {0x27, 0x27,     76, 0x4F, "IDS_KEYBOARD_RIGHT"},  // 205
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 206
    {0x23, 0x23,     70, 0x4D, "IDS_KEYBOARD_END"},  // 207
    {0x28, 0x28,     74, 0x51, "IDS_KEYBOARD_DOWN"},  // 208
    {0x22, 0x22,     72, 0x4E, "IDS_KEYBOARD_PAGE_DOWN"},  // 209
    {0x2D, 0x2D,     67, 0x49, "IDS_KEYBOARD_INSERT"},  // 210
    {0x2E, 0x2E,     68, 0x4C, "IDS_KEYBOARD_DELETE"},  // 211
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 212
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 213
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 214
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 215
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 216
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 217
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 218
    {0x5B, 0x5B,    101, 0xE3, "IDS_KEYBOARD_LWIN"},  // 219
    {0x5C, 0x5C,    105, 0xE7, "IDS_KEYBOARD_RWIN"},  // 220
    {0x5D, 0x5D,     97, 0x65, "IDS_KEYBOARD_APP"},  // 221
    {0x00, 0x00, 0x8014, 0x81, "IDS_KEYBOARD_POWER"},  // 222
    {0x5F, 0x5F, 0x8015, 0x82, "IDS_KEYBOARD_SLEEP"},  // 223
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 224
    {0x00, 0x00,    110, 0xF4, "IDS_KEYBOARD_ROLL_UP"},  // 225
    {0x00, 0x00,    111, 0xF5, "IDS_KEYBOARD_ROLL_DOWN"},  // 226
    {0x00, 0x00, 0x8016, 0x83, "IDS_KEYBOARD_WAKE"},  // 227
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 228
    {0xAA, 0xAA, 0x8017, 0xC6, "MEDIA_WWW_SEARCH_15"},  // 229
    {0xAB, 0xAB, 0x8018, 0xCC, "MEDIA_WWW_FAVORITE_14"},  // 230
    {0xA8, 0xA8, 0x8019, 0xCB, "MEDIA_WWW_REFRESH_10"},  // 231
    {0xA9, 0xA9, 0x801A, 0xCA, "MEDIA_WWW_STOP_11"},  // 232
    {0xA7, 0xA7, 0x801B, 0xC9, "MEDIA_WWW_FORWARD_13"},  // 233
    {0xA6, 0xA6, 0x801C, 0xC8, "MEDIA_WWW_BACK_12"},  // 234
    {0xB6, 0xB6, 0x801D, 0xC5, "MEDIA_MY_PC_16"},  // 235
    {0xB4, 0xB4, 0x801E, 0xC3, "MEDIA_MAIL_18"},  // 236
    {0xB5, 0xB5, 0x801F, 0xC2, "MEDIA_PALYER_1"},  // 237
    {0x00, 0x00, 0x8020, 0x00, "IDS_KEYBOARD_MOU_PANLEFT"},  // 238
    {0x00, 0x00, 0x8021, 0x00, "IDS_KEYBOARD_MOU_PANRIGHT"},  // 239
    {0x00, 0x00, 0x8022, 0x00, "IDS_KEYBOARD_MOU_DBCLICK"},  // 240
    {0x01, 0x01,    107, 0xF1, "IDS_KEYBOARD_MOU_LEFT"},  // 241
    {0x02, 0x02,    108, 0xF2, "IDS_KEYBOARD_MOU_RIGHT"},  // 242
    {0x04, 0x04,    109, 0xF3, "IDS_KEYBOARD_MOU_MIDDLE"},  // 243
    {0x00, 0x00, 0x8023, 0xD2, "IDS_KEYBOARD_FUNC_ZOOMOUT"},  // 244
    {0x00, 0x00, 0x8024, 0xD3, "IDS_KEYBOARD_FUNC_ZOOMIN"},  // 245
    {0x00, 0x00, 0x8025, 0x00, "IDS_KEYBOARD_FUNC_COPY"},  // 246
    {0x00, 0x00, 0x8026, 0x00, "IDS_KEYBOARD_FUNC_CUT"},  // 247
    {0x00, 0x00, 0x8027, 0x00, "IDS_KEYBOARD_FUNC_PASTE"},  // 248
    {0x00, 0x00, 0x8028, 0x00, "IDS_KEYBOARD_FUNC_MINI"},  // 249
    {0x00, 0x00, 0x8029, 0x00, "IDS_KEYBOARD_FUNC_MAXI"},  // 250
    {0x00, 0x00, 0x802A, 0xD4, "IDS_KEYBOARD_FUNC_WORD"},  // 251
    {0x00, 0x00, 0x802B, 0xD5, "IDS_KEYBOARD_FUNC_EXCEL"},  // 252
    {0x00, 0x00, 0x802C, 0x00, "IDS_KEYBOARD_FUNC_POWERPOINT"},  // 253
    {0x00, 0x00, 0x802D, 0x00, "IDS_KEYBOARD_FUNC_CALENDAR"},  // 254
    {0x00, 0x00, kNoListIndex, 0x00, ""},  // 255
}};
// clang-format on

constexpr size_t CountNamedRows() {
  // Counts the rows that KeyRow::IsEmpty does not call empty.
  size_t count = 0;
  for (const KeyRow& row : kKeyTable)
    count += row.IsEmpty() ? 0 : 1;
  return count;
}
// Any edit to kKeyTable that adds or removes a non-empty row stops the build until this count is
// changed to match.
static_assert(CountNamedRows() == 157);

// Entry i stands for usage byte kFirstConsumerUsageByte + i. ConsumerUsageOfByte reads the list
// forward by byte, and UsageToKeyCode searches it backward by usage. Zero entries count as unset
// and map to nothing.
constexpr std::array<uint16_t, kConsumerUsageCount> kConsumerUsages = {
    0xE9,  0xEA,  0x183, 0x18A, 0x192, 0x194, 0x221, 0x223, 0x224,
    0x225, 0x226, 0x227, 0x22A, 0xE2,  0xCD,  0xB7,  0xB6,  0xB5,
};

// clang-format off
constexpr std::array<MediaKey, kMediaKeyCount> kMediaKeys = {{
    {0x183, 0x16D, "MEDIA_PALYER_1"},
    {0x0CD, 0x122, "MEDIA_PALY_PAUSE_2"},
    {0x0B7, 0x124, "MEDIA_STOP_PALY_3"},
    {0x0B6, 0x110, "MEDIA_PREV_TRACK_4"},
    {0x0B5, 0x119, "MEDIA_Next_TRACK_5"},
    {0x0EA, 0x12E, "MEDIA_V_LOW_6"},
    {0x0E9, 0x130, "MEDIA_V_ADD_7"},
    {0x0E2, 0x120, "MEDIA_MUTE_8"},
    {0x223, 0x132, "MEDIA_WWW_HOME_9"},
    {0x227, 0x167, "MEDIA_WWW_REFRESH_10"},
    {0x226, 0x168, "MEDIA_WWW_STOP_11"},
    {0x224, 0x16A, "MEDIA_WWW_BACK_12"},
    {0x225, 0x169, "MEDIA_WWW_FORWARD_13"},
    {0x22A, 0x166, "MEDIA_WWW_FAVORITE_14"},
    {0x221, 0x165, "MEDIA_WWW_SEARCH_15"},
    {0x194, 0x16B, "MEDIA_MY_PC_16"},
    {0x192, 0x121, "MEDIA_CALC_17"},
    {0x18A, 0x16C, "MEDIA_MAIL_18"},
}};
// clang-format on

// Linux input-event key codes 1..88 are the set-1 make codes themselves, except
// Num Lock: in the key table 0x45 is Pause and Num Lock carries the E0 prefix.
// Everything else is listed here.
// clang-format off
constexpr std::pair<uint16_t, KeyCode> kLinuxKeys[] = {
    {KEY_NUMLOCK, 0x145},
    {KEY_RO, 0x73},                 {KEY_KATAKANAHIRAGANA, 0x70},
    {KEY_HENKAN, 0x79},             {KEY_MUHENKAN, 0x7B},
    {KEY_YEN, 0x7D},                {KEY_KPCOMMA, 0x7E},
    {KEY_HANJA, 0x71},              {KEY_HANGEUL, 0x72},
    {KEY_F13, 0x64},
    {KEY_KPENTER, 0x11C},           {KEY_RIGHTCTRL, 0x11D},
    {KEY_KPSLASH, 0x135},           {KEY_SYSRQ, 0x137},
    {KEY_RIGHTALT, 0x138},          {KEY_PAUSE, 0x45},
    {KEY_HOME, 0x147},              {KEY_UP, 0x148},
    {KEY_PAGEUP, 0x149},            {KEY_LEFT, 0x14B},
    {KEY_RIGHT, 0x14D},             {KEY_END, 0x14F},
    {KEY_DOWN, 0x150},              {KEY_PAGEDOWN, 0x151},
    {KEY_INSERT, 0x152},            {KEY_DELETE, 0x153},
    {KEY_LEFTMETA, 0x15B},          {KEY_RIGHTMETA, 0x15C},
    {KEY_COMPOSE, 0x15D},
    {KEY_POWER, 0x15E},             {KEY_SLEEP, 0x15F},
    {KEY_WAKEUP, 0x163},
    {KEY_PREVIOUSSONG, 0x110},      {KEY_NEXTSONG, 0x119},
    {KEY_MUTE, 0x120},              {KEY_CALC, 0x121},
    {KEY_PLAYPAUSE, 0x122},         {KEY_STOPCD, 0x124},
    {KEY_VOLUMEDOWN, 0x12E},        {KEY_VOLUMEUP, 0x130},
    {KEY_HOMEPAGE, 0x132},          {KEY_SEARCH, 0x165},
    {KEY_BOOKMARKS, 0x166},         {KEY_REFRESH, 0x167},
    {KEY_STOP, 0x168},              {KEY_FORWARD, 0x169},
    {KEY_BACK, 0x16A},              {KEY_COMPUTER, 0x16B},
    {KEY_FILE, 0x16B},              {KEY_MAIL, 0x16C},
    {KEY_CONFIG, 0x16D},            {KEY_MEDIA, 0x16D},
};
// clang-format on

constexpr size_t kLinuxTableSize = 256;

// Builds the table in two passes. First, every Linux code from KEY_ESC to KEY_F12 maps to the key
// code of the same number. Then kLinuxKeys adds or overrides entries, so KEY_NUMLOCK, which lies
// inside the first range, ends as 0x145. Codes set by neither pass stay zero.
constexpr std::array<KeyCode, kLinuxTableSize> BuildLinuxTable() {
  std::array<KeyCode, kLinuxTableSize> table{};
  for (uint16_t code = KEY_ESC; code <= KEY_F12; ++code) {
    // 84 is no key on Linux (Sys Req arrives as KEY_SYSRQ, which is Print
    // Screen); 85 is a Japanese key the table has no row for.
    if (code != 84 && code != KEY_ZENKAKUHANKAKU)
      table[code] = code;
  }
  // Later pairs win on a repeated Linux code. Several Linux codes can also give one key code:
  // KEY_COMPUTER and KEY_FILE both give 0x16B.
  for (const auto& [linux_code, key] : kLinuxKeys)
    table[linux_code] = key;
  return table;
}
// Built at compile time, so KeyCodeFromEvent only indexes it.
constexpr std::array<KeyCode, kLinuxTableSize> kLinuxTable = BuildLinuxTable();

// FindKeyByName strips this prefix from name keys, so "ESC" matches "IDS_KEYBOARD_ESC".
constexpr std::string_view kNamePrefix = "IDS_KEYBOARD_";

const KeyRow* RowOf(KeyCode code) {
  std::optional<uint16_t> row = KeyCodeToRow(code);
  // Codes with no record, and records past the table such as the G keys, have no row and give
  // nullptr.
  if (!row || *row >= kKeyTableRows)
    return nullptr;
  // Points into the static table, so the pointer stays valid for the whole run.
  return &kKeyTable[*row];
}

}  // namespace

const std::array<KeyRow, kKeyTableRows>& KeyTable() {
  return kKeyTable;
}

std::optional<uint16_t> KeyCodeToRow(KeyCode code) {
  // The same 512 as kRecordsPerProfile in key_matrix.h, so a code never maps past the last record
  // of a profile.
  constexpr uint16_t kRecordsPerProfile = 512;
  if (code < 256)
    return code;
  if (code < 384)
    return static_cast<uint16_t>(code - 128);
  if (code < 512)
    return std::nullopt;
  uint16_t record = static_cast<uint16_t>(code - 256);
  if (record >= kRecordsPerProfile)
    return std::nullopt;
  return record;
}

// Inverse of KeyCodeToRow for the codes this function itself gives: row 200 gives 328 (not 200),
// and row 256 gives 512. Codes 128..255 do not round-trip: KeyCodeToRow(150) is row 150, which
// gives back 278.
KeyCode RowToKeyCode(uint16_t row) {
  if (row < 128)
    return row;
  if (row < 256)
    return static_cast<KeyCode>(row + 128);
  return static_cast<KeyCode>(row + 256);
}

// Gives kNoListIndex for codes without a table row; empty rows carry that value too.
uint16_t KeyCodeToListIndex(KeyCode code) {
  const KeyRow* row = RowOf(code);
  return row ? row->list_index : kNoListIndex;
}

KeyCode ListIndexToKeyCode(uint16_t list_index) {
  // Checked first because the empty rows all carry kNoListIndex and must never match.
  if (list_index == kNoListIndex)
    return kNoKey;
  // The first row wins where a list index repeats: 103 sits in rows 54 and 182, so it gives key
  // code 54.
  for (uint16_t row = 0; row < kKeyTableRows; ++row) {
    if (kKeyTable[row].list_index == list_index)
      return RowToKeyCode(row);
  }
  return kNoKey;
}

// No range check, so 10 gives "G10".
std::string GKeyName(int number) {
  return "G" + std::to_string(number);
}

// A half-open range: kKeyFirstGKey is G1, and kKeyFirstGKey + kGKeyCount - 1 is the last G key.
bool IsGKey(KeyCode code) {
  return code >= kKeyFirstGKey && code < kKeyFirstGKey + kGKeyCount;
}

const std::array<uint16_t, kConsumerUsageCount>& ConsumerUsageList() {
  return kConsumerUsages;
}

const std::array<MediaKey, kMediaKeyCount>& MediaKeyList() {
  return kMediaKeys;
}

// Returns the position in MediaKeyList(), which is what a kMedia record stores as its value. The
// first match wins; a usage no entry has gives nothing.
std::optional<uint8_t> MediaIndexOfUsage(uint16_t usage) {
  for (uint8_t i = 0; i < kMediaKeyCount; ++i) {
    if (kMediaKeys[i].usage == usage)
      return i;
  }
  return std::nullopt;
}

// Same search, matched on each entry's key code instead of its usage.
std::optional<uint8_t> MediaIndexOfKeyCode(KeyCode code) {
  for (uint8_t i = 0; i < kMediaKeyCount; ++i) {
    if (kMediaKeys[i].key_code == code)
      return i;
  }
  return std::nullopt;
}

// Uses the row's translated name when there is one. Otherwise it falls back to the UNKNOWN_KEY
// text formatted with the code's number: when the code has no row, the row has no name key, or the
// lookup returns an empty text.
std::string KeyName(KeyCode code, const TextLookup& lookup) {
  const KeyRow* row = RowOf(code);
  if (row && !row->name_key.empty()) {
    std::string text = lookup(row->name_key);
    if (!text.empty())
      return text;
  }
  return text::FormatNumber(lookup("UNKNOWN_KEY"), code);
}

// Empty for kNoListIndex and for any index no row carries.
std::string ListIndexName(uint16_t list_index, const TextLookup& lookup) {
  KeyCode code = ListIndexToKeyCode(list_index);
  if (code == kNoKey)
    return {};
  return KeyName(code, lookup);
}

// Sorts a key by its row's usage byte. Byte 0 or 255, and codes without a row, give kNone;
// 129..131 give kSystemControl; 241..248 give kMouse; everything else gives kKeyboard. For
// example, byte 242 is kMouse, byte 130 is kSystemControl and byte 128 is kKeyboard.
ClassifiedUsage ClassifyUsage(KeyCode code) {
  const KeyRow* row = RowOf(code);
  uint8_t u = row ? row->usage : 0;
  if (u == 0 || u == 255)
    return {UsageClass::kNone, 0};
  if (u >= 129 && u <= 131)
    return {UsageClass::kSystemControl, u};
  if (u >= 241 && u <= 248)
    return {UsageClass::kMouse, u};
  return {UsageClass::kKeyboard, u};
}

std::optional<uint16_t> ConsumerUsageOfByte(uint8_t usage_byte) {
  // Example: with F as kFirstConsumerUsageByte, byte F + 2 gives the third entry. Bytes below F,
  // bytes past the list and unset entries give nothing.
  if (usage_byte < kFirstConsumerUsageByte)
    return std::nullopt;
  size_t index = usage_byte - kFirstConsumerUsageByte;
  if (index >= kConsumerUsageCount || kConsumerUsages[index] == 0)
    return std::nullopt;
  return kConsumerUsages[index];
}

// Turns a page and usage into the usage byte that rows store, then searches the rows for that
// byte.
KeyCode UsageToKeyCode(UsagePage page, uint16_t usage) {
  uint16_t u = 0;
  switch (page) {
    case UsagePage::kKeyboard:
      // The usage is taken as is. No row in the table carries a byte above 0xF5, so a larger usage
      // finds no key.
      u = usage;
      break;
    case UsagePage::kSystemControl:
      // Only 129..131 pass; every other usage becomes 0, the unmatched case handled below.
      u = (usage >= 129 && usage <= 131) ? usage : 0;
      break;
    case UsagePage::kConsumer:
      // Usage 0 is no usage; it must not pick the list's unset entries.
      for (size_t i = 0; usage != 0 && i < kConsumerUsageCount; ++i) {
        if (kConsumerUsages[i] == usage) {
          // The list position becomes the byte, so the entry at i gives kFirstConsumerUsageByte +
          // i, the reverse of ConsumerUsageOfByte.
          u = static_cast<uint16_t>(kFirstConsumerUsageByte + i);
          break;
        }
      }
      break;
  }
  // Row 0 has usage byte 0, so an unmatched usage gives no key.
  for (uint16_t row = 0; row < kKeyTableRows; ++row) {
    // The first row wins on a repeated byte: 0xE5 is in rows 54 and 182, so it gives key code 54.
    if (kKeyTable[row].usage == u)
      return RowToKeyCode(row);
  }
  return kNoKey;
}

bool IsRecordPrefixKey(KeyCode code) {
  return code == kKeySysReq || code == 113 || code == 114 || code == kKeyPrintScreen;
}

KeyCode KeyCodeFromEvent(uint16_t linux_key_code) {
  // Codes at or past 256 fall outside the table and give kNoKey.
  return linux_key_code < kLinuxTableSize ? kLinuxTable[linux_key_code] : kNoKey;
}

// X11 keycodes under the evdev driver run 8 above the Linux codes, so 9 gives KeyCodeFromEvent(1).
// Keycodes below 8, or at 264 and up, give kNoKey.
KeyCode KeyCodeFromX11Keycode(uint32_t x11_keycode) {
  constexpr uint32_t kX11Offset = 8;
  if (x11_keycode < kX11Offset || x11_keycode - kX11Offset >= kLinuxTableSize)
    return kNoKey;
  return KeyCodeFromEvent(static_cast<uint16_t>(x11_keycode - kX11Offset));
}

// Three passes, and the first match wins. First, name keys are compared case-insensitively, whole
// or without the IDS_KEYBOARD_ prefix. Next come the G-key names. Last comes each row's translated
// text.
std::optional<KeyCode> FindKeyByName(std::string_view name, const TextLookup& lookup) {
  if (name.empty())
    return std::nullopt;
  // Row order decides repeated name keys: IDS_KEYBOARD_RSHIFT is in rows 54 and 182, and row 54 is
  // returned. Rows with empty name keys, such as row 100, are skipped.
  for (uint16_t row = 0; row < kKeyTableRows; ++row) {
    std::string_view key = kKeyTable[row].name_key;
    if (key.empty())
      continue;
    // Name keys such as "MEDIA_MUTE_8" carry no prefix, so they match only when given whole.
    bool prefixed = key.starts_with(kNamePrefix);
    if (text::EqualsIgnoreCase(name, key) ||
        (prefixed && text::EqualsIgnoreCase(name, key.substr(kNamePrefix.size())))) {
      return RowToKeyCode(row);
    }
  }
  // Matched case-insensitively, so "g3" gives kKeyFirstGKey + 2.
  for (int n = 1; n <= kGKeyCount; ++n) {
    if (text::EqualsIgnoreCase(name, GKeyName(n))) {
      return static_cast<KeyCode>(kKeyFirstGKey + n - 1);
    }
  }
  // Without a lookup, only the untranslated names and the G-key names are tried.
  if (!lookup)
    return std::nullopt;
  for (uint16_t row = 0; row < kKeyTableRows; ++row) {
    if (kKeyTable[row].name_key.empty())
      continue;
    std::string text = lookup(kKeyTable[row].name_key);
    // Empty texts and kMissingText are skipped, so a missing translation never matches a name.
    if (!text.empty() && text != kMissingText && text::EqualsIgnoreCase(name, text))
      return RowToKeyCode(row);
  }
  return std::nullopt;
}

}  // namespace kelvoran::model
