#pragma once
// The WebServer control's identity, shared by the control, its pages and its tests.
#include "controls/framework/ControlTexts.h"

namespace webserver {

// {9EA549DC-2EF6-4B3E-998B-3F197A5FA64B}: the control class WebServer.
inline constexpr CLSID kClsidWebServer{0x9EA549DC, 0x2EF6, 0x4B3E, {0x99, 0x8B, 0x3F, 0x19, 0x7A, 0x5F, 0xA6, 0x4B}};
// Its pages, in the order the control lists them: Internet_Properties, WebPage1 to WebPage4.
// {30BCB562-19A8-4FC8-8313-495B996E7760}
inline constexpr CLSID kClsidPpgInternetProperties{
    0x30BCB562, 0x19A8, 0x4FC8, {0x83, 0x13, 0x49, 0x5B, 0x99, 0x6E, 0x77, 0x60}};
// {753D9508-A7A1-4F11-964D-EC8BDD76EAFC}
inline constexpr CLSID kClsidPpgWebPage1{0x753D9508, 0xA7A1, 0x4F11, {0x96, 0x4D, 0xEC, 0x8B, 0xDD, 0x76, 0xEA, 0xFC}};
// {170B0CC3-85E4-4220-BBF6-92A3D4ED00EB}
inline constexpr CLSID kClsidPpgWebPage2{0x170B0CC3, 0x85E4, 0x4220, {0xBB, 0xF6, 0x92, 0xA3, 0xD4, 0xED, 0x00, 0xEB}};
// {0B863FB8-BA9C-41F6-A2EA-573AADEC2094}
inline constexpr CLSID kClsidPpgWebPage3{0x0B863FB8, 0xBA9C, 0x41F6, {0xA2, 0xEA, 0x57, 0x3A, 0xAD, 0xEC, 0x20, 0x94}};
// {27972BD0-75A2-4426-9497-DDF0D6C91334}
inline constexpr CLSID kClsidPpgWebPage4{0x27972BD0, 0x75A2, 0x4426, {0x94, 0x97, 0xDD, 0xF0, 0xD6, 0xC9, 0x13, 0x34}};

QV_CONTROL_TEXTS(5, 1, 4);

}  // namespace webserver
