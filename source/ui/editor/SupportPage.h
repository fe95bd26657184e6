#pragma once

namespace korvalin
{

/** The maker's support page, opened by the editor's help button and named in its tooltip. */
inline constexpr const char* supportPageUrl = "https://support.korvalin.example/sync";

} // namespace korvalin
