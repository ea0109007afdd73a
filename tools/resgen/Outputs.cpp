/*
 * Writes byte blocks, text, property lists and PNG pictures to paths below one root folder. Text
 * and property lists are turned into bytes and end in writeBytes, while PNGs go through an SDL
 * surface and SDL_image. Both routes create the parent folder, write a neighbour file whose name
 * ends in ".part", and rename it onto the target as the last step. On failure they return false
 * with the reason in error.
 */
#include "Outputs.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include <resources/Plist.h>

namespace resgen {
namespace fs = std::filesystem;

// An existing folder is no error: create_directories then returns false but leaves ec clear, so ec
// is tested and not the result.
bool Outputs::prepare(const std::string& name, std::string& error) const {
    std::error_code ec;
    fs::create_directories(fs::path(path(name)).parent_path(), ec);
    if (ec) {
        error = "cannot create the folder for " + name + ": " + ec.message();
        return false;
    }
    return true;
}

bool Outputs::writeBytes(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) const {
    if (!prepare(name, error)) return false;
    std::string tmp = path(name) + ".part";
    {
        // The block ends the stream's life, so the file is closed before the rename; Windows
        // refuses to move an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path(name), ec);
    if (ec) {
        error = "cannot move " + tmp + " into place: " + ec.message();
        return false;
    }
    return true;
}

bool Outputs::writeText(const std::string& name, const std::string& text, std::string& error) const {
    return writeBytes(name, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool Outputs::writePng(const std::string& name, const Canvas& canvas, std::string& error) const {
    if (!prepare(name, error)) return false;
    std::vector<uint8_t> px = canvas.bytes();
    // The surface borrows px without copying it, so px must live until SDL_FreeSurface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), canvas.width(), canvas.height(), 32,
                                                        canvas.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = std::string("cannot wrap pixels of ") + name + ": " + SDL_GetError();
        return false;
    }
    std::string tmp = path(name) + ".part";
    int rc = IMG_SavePNG(s, tmp.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = std::string("cannot save ") + name + ": " + IMG_GetError();
        return false;
    }
    std::error_code ec;
    fs::rename(tmp, path(name), ec);
    if (ec) {
        error = "cannot move " + tmp + " into place: " + ec.message();
        return false;
    }
    return true;
}

bool Outputs::writePlist(const std::string& name, const glen::PlistValue::Dictionary& root, std::string& error) const {
    return writeText(name, glen::Plist::serialize(root), error);
}

} // namespace resgen
