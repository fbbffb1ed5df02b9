#pragma once
// The desktop's browser on an address (xdg-open with the address as one argument, never
// through a shell), and the web portal with the program's common query.
#include <functional>
#include <string>

// False when the address is not an http(s) address the program opens, or xdg-open cannot start.
bool OpenWebAddress(const std::wstring& address);
// The portal command (33060): the portal address with the query of the number.
bool OpenWebPortal(int flag, int number);
// Tests put another opener in (null: xdg-open again).
void SetWebAddressOpener(std::function<bool(const std::wstring&)> opener);

inline constexpr int kWebPortalCommand = 33060;
