#pragma once
// The counting loop the engine and flowchart benches are measured against, in Lua 5.4.

inline constexpr const char* kLuaLoop = R"(
return function(n)
  local s, odd, i = 0, 0, 0
  while i < n do
    s = s + i * 3
    if i & 1 ~= 0 then odd = odd + 1 end
    i = i + 1
  end
  return s, odd
end
)";
