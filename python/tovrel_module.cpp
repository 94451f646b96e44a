// tovrel._tovrel: the library face (include/tovrel) for Python. Names from
// archives and sprites are str decoded from Windows-1252 with their bytes
// kept beside them; pixels are NumPy arrays; the library's errors are the
// exceptions tovrel.Error and its subclasses with the same explanations.
// Decoding, reading and the jobs run with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovrel/tovrel.h"

namespace py = pybind11;

namespace {

// A path as the OS takes it: str or os.PathLike through os.fsencode, so that
// any file name the system gives comes back as the same bytes.
std::string PathArg(const py::object& path) {
    // os.fsencode gives a bytes object, which the cast copies into the string without any
    // decoding. It calls into Python, so paths are converted before the GIL is released.
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// Bytes of any buffer (bytes, bytearray, memoryview, a NumPy array), copied
// while the GIL is held.
std::vector<uint8_t> BytesArg(const py::buffer& data) {
    // size counts elements, not bytes, so the length is multiplied by itemsize: 100 elements of
    // two bytes each give 200 bytes. An empty buffer gives an empty vector.
    const py::buffer_info info = data.request();
    const auto* first = static_cast<const uint8_t*>(info.ptr);
    return std::vector<uint8_t>(first, first + info.size * info.itemsize);
}

// A name as str or bytes: bytes are taken as the stored bytes, str as the
// characters of Windows-1252 bytes.
std::string NameArg(const py::object& name) {
    // The cast copies the contents of a bytes object as they are and encodes a str as UTF-8.
    // Archive::Find takes both forms, so the caller need not say which one it passes.
    if (py::isinstance<py::bytes>(name)) return name.cast<std::string>();
    return name.cast<std::string>();
}

// Builds a new list of 256 tuples at each call, so a caller who changes the list does not touch
// the colours it was made from. Needs the GIL.
py::list PaletteList(const std::array<tovrel::Rgb, 256>& palette) {
    py::list colours;
    for (const tovrel::Rgb& c : palette) colours.append(py::make_tuple(c.Red, c.Green, c.Blue));
    return colours;
}

// Takes UTF-8 and fails on other bytes, so names go through it as NameText; the stored Name is
// handed out as py::bytes instead.
py::str Text(const std::string& utf8) { return py::str(utf8); }

// Holds a copy of the index entry, so an Entry in Python stays usable after its archive is closed
// or gone.
struct PyEntry {
    tovrel::ArchiveEntry entry;
};

using Palette = std::shared_ptr<const std::array<tovrel::Rgb, 256>>;

// pixels is a view into the block that DecodeSprite allocates for the whole sprite, and it holds a
// reference to that block. One frame kept by a caller therefore keeps the pixels of all the
// sprite's frames in memory.
struct PyFrame {
    tovrel::SpriteFrame frame;
    py::array_t<uint8_t> pixels;
    Palette palette;  // the sprite's, shared by its frames; a list only when asked for
};

// groups and groupNumbers run in parallel: the list at position i belongs to the number at
// position i. DecodeSprite adds to both once per group, and they must stay the same length.
struct PySprite {
    Palette palette;
    py::list groups;  // one list of frames per group
    std::vector<int32_t> groupNumbers;
};

struct PyImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 8;
    py::object palette;  // None for 24 bits
    py::array_t<uint8_t> pixels;
};

// The archive object: the face's archive, read with the GIL released and one
// reader at a time.
class PyArchive {
public:
    // The archive is opened in the initializer, so a failure leaves no object behind. From then on
    // an empty archive_ means closed.
    explicit PyArchive(const std::string& path) : archive_(Open(path)) {}

    // The way to the archive for the bindings that need it open: after Close they raise
    // ArchiveError here instead of dereferencing an empty optional.
    tovrel::Archive& Get() {
        if (!archive_) throw tovrel::ArchiveError("the archive is closed: open it again with tovrel.open_archive");
        return *archive_;
    }
    // Destroys the archive rather than calling its own Close, after which a later Read would open
    // the file again. A second call finds the optional empty and does nothing.
    void Close() { archive_.reset(); }
    bool Closed() const { return !archive_; }

private:
    // Works on a plain string, so no Python object is touched without the GIL. If the constructor
    // throws, unwinding destroys released first, and the GIL is held again when the exception is
    // turned into a Python one.
    static std::optional<tovrel::Archive> Open(const std::string& path) {
        py::gil_scoped_release released;
        return tovrel::Archive(path);
    }
    std::optional<tovrel::Archive> archive_;
};

// Works in three steps: parse without the GIL, build the Python objects with it, then draw without
// it. The input is copied first, because another thread could change a bytearray once the GIL is
// let go.
PySprite DecodeSprite(const py::buffer& data) {
    std::vector<uint8_t> bytes = BytesArg(data);
    // Sprite has no default constructor and must outlive the block that releases the GIL, so the
    // optional is declared outside and filled inside.
    std::optional<tovrel::Sprite> sprite;
    {
        py::gil_scoped_release released;
        sprite.emplace(std::move(bytes));
    }
    PySprite result;
    // The colours are copied out of the sprite, which ends with this function, into one shared
    // array that the frames point to.
    result.palette = std::make_shared<const std::array<tovrel::Rgb, 256>>(sprite->Palette());
    // Every frame's array first (that needs the GIL), then every frame drawn
    // into its array at once without it. The arrays are views of one block
    // per sprite: one allocation instead of one per frame, which the memory
    // allocator serves again from what the last sprite freed.
    size_t total = 0;
    // Adds up the room for all frames: one of 32 x 24 and one of 10 x 10 need 768 + 100 = 868
    // bytes. The factors are widened before multiplying, since the product of two int32_t could
    // overflow.
    for (int32_t i = 0; i < sprite->FramesCount(); ++i)
        total += static_cast<size_t>(sprite->Frame(i).FullWidth) * static_cast<size_t>(sprite->Frame(i).FullHeight);
    // The memory starts uninitialised and gets its contents from Draw. If a Draw raises, the
    // exception leaves the function before any frame is returned.
    py::array_t<uint8_t> block(static_cast<py::ssize_t>(total));
    // Walks through the block one frame at a time. The loop below must advance it by the same
    // products that were summed into total, or frames would overlap or run past the end.
    uint8_t* next = block.mutable_data();
    // Raw addresses noted while the GIL is held, so that the drawing loop needs no call on a NumPy
    // object.
    std::vector<std::pair<int32_t, uint8_t*>> targets;
    for (const tovrel::SpriteGroup& group : sprite->Groups()) {
        result.groupNumbers.push_back(group.Number);
        py::list frames;
        for (const tovrel::SpriteFrame& frame : group.Frames) {
            const py::ssize_t width = frame.FullWidth;
            // Shape is (rows, columns) and the strides are (width, 1), so pixel (row, column) lies
            // at next + row * width + column: in a frame 4 wide, row 2 column 3 is byte 11. Naming
            // block as the base makes this a view that keeps the block alive. Without a base
            // pybind11 would copy the data, and the later drawing would not reach the array.
            py::array_t<uint8_t> pixels({static_cast<py::ssize_t>(frame.FullHeight), width},
                                        {width, static_cast<py::ssize_t>(1)}, next, block);
            // Must come before next moves on, as the address noted is the start of this frame.
            // Index is the flat number across groups, which is what Draw and Frame take.
            targets.emplace_back(frame.Index, next);
            next += static_cast<size_t>(frame.FullWidth) * static_cast<size_t>(frame.FullHeight);
            // The header is copied into the PyFrame, because the sprite it comes from is destroyed
            // on return. The palette is shared, not copied.
            frames.append(py::cast(PyFrame{frame, std::move(pixels), result.palette}));
        }
        result.groups.append(frames);
    }
    {
        // From here to the end of the block just C++ memory is used. The arrays have not been
        // returned to the caller yet, so drawing into them needs no GIL.
        py::gil_scoped_release released;
        for (const auto& [index, pixels] : targets) {
            const tovrel::SpriteFrame& frame = sprite->Frame(index);
            // Draw wants a span of exactly FullWidth x FullHeight bytes, the same product by which
            // next was advanced.
            sprite->Draw(index, std::span<uint8_t>(pixels, static_cast<size_t>(frame.FullWidth) *
                                                               static_cast<size_t>(frame.FullHeight)));
        }
    }
    return result;
}

// Decodes into the library's own image without the GIL, then copies the pixels into a NumPy array,
// so the result does not depend on the decoded image.
PyImage DecodeImage(const py::buffer& data) {
    std::vector<uint8_t> bytes = BytesArg(data);
    std::optional<tovrel::Image> image;
    {
        py::gil_scoped_release released;
        image = tovrel::DecodeImage(bytes);
    }
    PyImage result;
    result.width = image->Width;
    result.height = image->Height;
    result.depth = image->Depth;
    // Both branches are wrapped as py::object because the conditional needs one common type.
    result.palette = image->Depth == 8 ? py::object(PaletteList(image->Palette)) : py::object(py::none());
    // NumPy shapes put rows first. An image 100 wide and 50 high becomes (50, 100) with 8 bits,
    // and (50, 100, 3) or 15000 bytes with 24.
    std::vector<py::ssize_t> shape{image->Height, image->Width};
    if (image->Depth == 24) shape.push_back(3);
    result.pixels = py::array_t<uint8_t>(shape);
    // The room comes from the shape and the length from Pixels, so the copy relies on the decoder
    // giving Width x Height bytes, three times that for 24 bits. An empty vector may have a null
    // data pointer, which memcpy must not be given.
    if (!image->Pixels.empty()) std::memcpy(result.pixels.mutable_data(), image->Pixels.data(), image->Pixels.size());
    return result;
}

// The exception classes: Error and its subclasses, made in Python so that
// EntryNotFoundError can be a KeyError too and still read as its message.
void AddExceptions(py::module_& m) {
    py::dict scope;
    // The class statements below need the builtins: __build_class__ as well as names such as
    // Exception, OSError and KeyError.
    scope["__builtins__"] = py::module_::import("builtins");
    // The code runs with scope as its namespace, which is where the classes end up. Setting
    // __module__ matters for how they are shown: scope has no __name__, so they would otherwise
    // take the one of builtins. The __str__ lines are there because KeyError, for one, prints the
    // repr of its argument, which would put the message in quotes.
    py::exec(R"(
class Error(Exception):
    """What the library refused, and why: the explanation tovrel-cli prints for it."""
    __module__ = "tovrel"
class FileError(Error, OSError):
    """A file or folder that cannot be opened, read or written."""
    __module__ = "tovrel"
    __str__ = Exception.__str__
class ArchiveError(Error):
    """An archive that cannot be read, or is no LOD archive."""
    __module__ = "tovrel"
class EntryNotFoundError(ArchiveError, KeyError):
    """The archive holds no entry of that name."""
    __module__ = "tovrel"
    __str__ = Exception.__str__
class SpriteError(Error):
    """A DEF sprite whose container or frames do not fit its data."""
    __module__ = "tovrel"
class ImageError(Error):
    """A LOD image that does not hold what its head promises."""
    __module__ = "tovrel"
class PackError(Error):
    """A sprite, image or archive that cannot be packed from the files given."""
    __module__ = "tovrel"
)",
             scope);
    // A new exception class needs an entry in three places: the Python source above, this list and
    // the handlers below. The names must agree, since the translator finds the classes as
    // attributes of the module.
    for (const char* name :
         {"Error", "FileError", "ArchiveError", "EntryNotFoundError", "SpriteError", "ImageError", "PackError"})
        m.attr(name) = scope[name];
    // pybind11 takes a plain function pointer here, so the lambda cannot capture the classes. An
    // exception that matches no handler leaves the lambda and goes on to the next registered
    // translator.
    py::register_exception_translator([](std::exception_ptr p) {
        const auto raise = [](const char* name, const std::exception& e) {
            // Looked up at the time of raising, under the name PYBIND11_MODULE gives the module
            // inside the tovrel package. Renaming or moving the module means changing this string
            // too.
            const py::object cls = py::module_::import("tovrel._tovrel").attr(name);
            PyErr_SetString(cls.ptr(), e.what());
        };
        try {
            // rethrow_exception must not be given a null pointer. The handlers are tried in order,
            // so a derived class has to stand before its base: EntryNotFoundError before
            // ArchiveError, and Error last. Otherwise Python would see the more general class.
            if (p) std::rethrow_exception(p);
        } catch (const tovrel::EntryNotFoundError& e) {
            raise("EntryNotFoundError", e);
        } catch (const tovrel::ArchiveError& e) {
            raise("ArchiveError", e);
        } catch (const tovrel::FileError& e) {
            raise("FileError", e);
        } catch (const tovrel::SpriteError& e) {
            raise("SpriteError", e);
        } catch (const tovrel::ImageError& e) {
            raise("ImageError", e);
        } catch (const tovrel::PackError& e) {
            raise("PackError", e);
        } catch (const tovrel::Error& e) {
            raise("Error", e);
        }
    });
}

// Takes any iterable and runs through it once. A single path goes in a list or tuple, as a bare
// str would be read one character at a time.
std::vector<std::string> PathList(const py::iterable& paths) {
    std::vector<std::string> out;
    // The loop gives handles, which own no reference; borrowing makes an object that holds one
    // while PathArg works.
    for (const py::handle path : paths) out.push_back(PathArg(py::reinterpret_borrow<py::object>(path)));
    return out;
}

}  // namespace

// Runs when the module is imported. Classes are registered before the functions that return them,
// so that the signatures pybind11 writes into the docstrings show Python names instead of C++
// ones.
PYBIND11_MODULE(_tovrel, m) {
    m.doc() = "The Tovrel library: LOD archives, DEF sprites, LOD images, the export jobs and the packers.";
    m.attr("__version__") = TOVREL_VERSION;
    AddExceptions(m);

    // No constructor is bound: Entry objects come from Archive.entries and Archive.find.
    py::class_<PyEntry>(m, "Entry", "One entry of an archive's index.")
        .def_property_readonly(
            "name", [](const PyEntry& e) { return Text(e.entry.NameText); },
            "The name, its bytes read as Windows-1252.")
        .def_property_readonly(
            "name_bytes", [](const PyEntry& e) { return py::bytes(e.entry.Name); }, "The name's bytes as stored.")
        .def_property_readonly(
            "kind", [](const PyEntry& e) { return e.entry.Kind; },
            "\"sprite\", \"image\" or \"other\", as the jobs take the name.")
        .def_property_readonly(
            "size", [](const PyEntry& e) { return e.entry.Size; }, "Bytes once extracted.")
        .def_property_readonly(
            "stored", [](const PyEntry& e) { return e.entry.Stored; }, "Bytes in the archive, as its index says.")
        .def_property_readonly(
            "compressed", [](const PyEntry& e) { return e.entry.Compressed; }, "Whether it is a zlib stream.")
        .def("__repr__", [](const PyEntry& e) {
            // py::repr quotes and escapes the name, giving for example <tovrel.Entry 'a.def'
            // sprite 1200 bytes>, where the number is the extracted size.
            return "<tovrel.Entry " + py::repr(Text(e.entry.NameText)).cast<std::string>() + " " + e.entry.Kind + " " +
                   std::to_string(e.entry.Size) + " bytes>";
        });

    // Apart from closed, close and the two context manager methods, the members go through Get, so
    // even path and len() raise ArchiveError once the archive is closed.
    py::class_<PyArchive>(m, "Archive", "A LOD archive opened by tovrel.open_archive.")
        .def_property_readonly(
            "path", [](PyArchive& a) { return py::module_::import("os").attr("fsdecode")(py::bytes(a.Get().Path())); },
            "The archive's path, as given.")
        .def_property_readonly("closed", &PyArchive::Closed, "Whether close() was called.")
        .def(
            "entries",
            [](PyArchive& a) {
                // Each call builds a new list with copies of the entries. Code that loops over
                // indices should keep the list instead of calling entries() again each time.
                py::list entries;
                for (const tovrel::ArchiveEntry& e : a.Get().Entries()) entries.append(PyEntry{e});
                return entries;
            },
            "Every entry of the index, in index order.")
        .def(
            "find",
            [](PyArchive& a, const py::object& name) -> py::object {
                // Find gives a position in the index, which is then used to copy the entry. No
                // match gives None, whereas read raises EntryNotFoundError for the same name.
                const std::optional<size_t> found = a.Get().Find(NameArg(name));
                if (!found) return py::none();
                return py::cast(PyEntry{a.Get().Entries()[*found]});
            },
            py::arg("name"), "The entry of that name in any letter case, as the jobs find it; None when none.")
        .def(
            "read",
            [](PyArchive& a, const py::object& name) {
                tovrel::Archive& archive = a.Get();
                std::vector<uint8_t> bytes;
                // An int is taken as an index, anything else as a name. A negative index does not
                // fit size_t, so the cast fails; it does not count from the end as in a Python
                // list.
                if (py::isinstance<py::int_>(name)) {
                    const auto index = name.cast<size_t>();
                    py::gil_scoped_release released;
                    bytes = archive.Read(index);
                } else {
                    // The key is a named string because the view passed to Read points into it. It
                    // is converted while the GIL is still held.
                    const std::string key = NameArg(name);
                    py::gil_scoped_release released;
                    bytes = archive.Read(std::string_view(key));
                }
                // Both branches have ended by now and with them the release of the GIL, which
                // creating the bytes object requires. The contents are copied once more here.
                return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            },
            py::arg("name"),
            "The contents of an entry, inflated: by name (str or bytes, any letter case) or by its index.\n"
            "Raises EntryNotFoundError when there is none, ArchiveError when its data are damaged.")
        .def(
            "__contains__",
            [](PyArchive& a, const py::object& name) {
                // Other types give False instead of a conversion error. That includes an index: 0
                // in archive is False even though archive.read(0) is allowed.
                if (!py::isinstance<py::str>(name) && !py::isinstance<py::bytes>(name)) return false;
                return a.Get().Find(NameArg(name)).has_value();
            },
            py::arg("name"))
        .def("__len__", [](PyArchive& a) { return a.Get().Entries().size(); })
        .def("close", &PyArchive::Close, "Lets go of the file; the archive can no longer be read.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](PyArchive& a, const py::args&) {
            // Returning false lets an exception raised inside the with block go on to the caller,
            // after the archive has been closed.
            a.Close();
            return false;
        });

    // The unique_ptr hands the new archive over to the Python object, which then owns it. The path
    // is converted before the PyArchive constructor releases the GIL.
    m.def(
        "open_archive", [](const py::object& path) { return std::make_unique<PyArchive>(PathArg(path)); },
        py::arg("path"),
        "Opens a LOD archive and reads its index; usable as a context manager.\n"
        "Raises ArchiveError (FileError when it cannot be opened) with the explanation.");

    // pixels gives the same array object at each access, while palette builds a new list each
    // time; keep the list when looking up many pixels.
    py::class_<PyFrame>(m, "Frame", "One frame of a sprite, drawn as the BMP export draws it.")
        .def_property_readonly(
            "name", [](const PyFrame& f) { return Text(f.frame.NameText); }, "The name, read as Windows-1252.")
        .def_property_readonly(
            "name_bytes", [](const PyFrame& f) { return py::bytes(f.frame.Name); }, "The name's bytes as stored.")
        .def_property_readonly(
            "index", [](const PyFrame& f) { return f.frame.Index; }, "The frame's number across all groups.")
        .def_property_readonly(
            "encoding", [](const PyFrame& f) { return f.frame.Encoding; }, "The frame's encoding, 0 to 3.")
        .def_property_readonly(
            "full_width", [](const PyFrame& f) { return f.frame.FullWidth; })
        .def_property_readonly(
            "full_height", [](const PyFrame& f) { return f.frame.FullHeight; })
        .def_property_readonly(
            "left", [](const PyFrame& f) { return f.frame.Left; }, "Where the stored picture lies in the full frame.")
        .def_property_readonly(
            "top", [](const PyFrame& f) { return f.frame.Top; })
        .def_property_readonly(
            "width", [](const PyFrame& f) { return f.frame.Width; }, "The stored picture's size.")
        .def_property_readonly(
            "height", [](const PyFrame& f) { return f.frame.Height; })
        .def_readonly("pixels", &PyFrame::pixels,
                      "uint8 array (full_height, full_width): the palette index of every pixel of the BMP file.")
        .def_property_readonly(
            "palette", [](const PyFrame& f) { return PaletteList(*f.palette); }, "The sprite's 256 (r, g, b) colours.")
        .def("__repr__", [](const PyFrame& f) {
            return "<tovrel.Frame " + py::repr(Text(f.frame.NameText)).cast<std::string>() + " " +
                   std::to_string(f.frame.FullWidth) + " x " + std::to_string(f.frame.FullHeight) + ">";
        });

    // groups is the list itself, not a copy, and frames is derived from it, so a change made to
    // groups shows in frames. palette and group_numbers are converted anew at each access.
    py::class_<PySprite>(m, "Sprite", "A DEF sprite decoded by tovrel.decode_sprite.")
        .def_property_readonly(
            "palette", [](const PySprite& s) { return PaletteList(*s.palette); },
            "256 (r, g, b) colours, those of the BMP files.")
        .def_readonly("groups", &PySprite::groups, "One list of frames per group, in file order.")
        .def_readonly("group_numbers", &PySprite::groupNumbers, "The number each group's record starts with.")
        .def_property_readonly(
            "frames",
            [](const PySprite& s) {
                // Flattens the groups at each access. The result holds the same Frame objects as
                // the groups, so no pixels are copied.
                py::list all;
                for (const py::handle group : s.groups)
                    for (const py::handle frame : group) all.append(frame);
                return all;
            },
            "Every frame of every group, in order.");

    // The parameter type is py::buffer, so an object without the buffer protocol, such as a str,
    // is refused with a TypeError before DecodeSprite runs.
    m.def("decode_sprite", &DecodeSprite, py::arg("data"),
          "Decodes a DEF sprite (bytes, or any buffer) with every frame's pixels.\n"
          "Raises SpriteError with the explanation the export gives.");

    py::class_<PyImage>(m, "Image", "A LOD image decoded by tovrel.decode_image.")
        .def_readonly("width", &PyImage::width)
        .def_readonly("height", &PyImage::height)
        .def_readonly("depth", &PyImage::depth, "8 (palette indices) or 24 (colours).")
        .def_readonly("palette", &PyImage::palette, "256 (r, g, b) colours for 8 bits; None for 24.")
        .def_readonly("pixels", &PyImage::pixels,
                      "uint8 array: (height, width) palette indices, or (height, width, 3) red, green, blue.");

    m.def("decode_image", &DecodeImage, py::arg("data"),
          "Decodes a LOD image (bytes, or any buffer). Raises ImageError with the explanation.");

    py::class_<tovrel::JobMessage>(m, "Message", "One explanation, warning or note of a run.")
        .def_readonly("level", &tovrel::JobMessage::Level, "\"error\", \"warning\" or \"note\".")
        .def_readonly("text", &tovrel::JobMessage::Text)
        .def("__str__", [](const tovrel::JobMessage& msg) { return msg.Text; })
        .def("__repr__", [](const tovrel::JobMessage& msg) {
            return "<tovrel.Message " + msg.Level + ": " + py::repr(py::str(msg.Text)).cast<std::string>() + ">";
        });

    // messages and entries become new lists at each access. The elements of messages can be
    // converted because JobMessage is registered above as Message.
    py::class_<tovrel::JobResult>(m, "RunResult", "How a job run by tovrel.run ended.")
        .def_readonly("caption", &tovrel::JobResult::Caption, "The caption, exactly as the window shows it.")
        .def_readonly("exit_status", &tovrel::JobResult::ExitStatus, "tovrel-cli's exit status: 0, 1, 2 or 3.")
        .def_readonly("messages", &tovrel::JobResult::Messages, "The explanations, warnings and notes, in order.")
        .def_readonly("entries", &tovrel::JobResult::Entries, "The drop-down list's entries, \"ChooseList\" first.")
        .def("__repr__", [](const tovrel::JobResult& r) {
            return "<tovrel.RunResult " + py::repr(py::str(r.Caption)).cast<std::string>() + " exit status " +
                   std::to_string(r.ExitStatus) + ">";
        });

    m.def(
        "run",
        [](const py::object& entry, const py::object& config, const py::object& root, std::optional<std::string> format,
           bool sheets, bool previews, bool gallery, bool manifest, bool strict) {
            tovrel::JobRequest request;
            // Going through py::str lets the caller pass an index as a number: 3 becomes "3",
            // which RunJob reads as a decimal index. None becomes the empty text, which means no
            // job.
            request.Entry = entry.is_none() ? std::string() : py::str(entry).cast<std::string>();
            request.Config = PathArg(config);
            // None leaves Root unset, which stands for the configuration's folder.
            if (!root.is_none()) request.Root = PathArg(root);
            request.Format = std::move(format);
            request.Sheets = sheets;
            request.Previews = previews;
            request.Gallery = gallery;
            request.Manifest = manifest;
            request.Strict = strict;
            // By now the request holds no Python objects. Other Python threads keep running during
            // the job and see the process's current folder change, so relative paths in them are
            // affected, and two runs must not overlap.
            py::gil_scoped_release released;
            return tovrel::RunJob(request);
        },
        py::arg("entry"), py::arg("config") = "Tovrel.ini", py::arg("root") = py::none(),
        py::arg("format") = py::none(), py::arg("sheets") = false, py::arg("previews") = false,
        py::arg("gallery") = false, py::arg("manifest") = false, py::arg("strict") = false,
        "Runs the job of one entry (its index or exact text) as tovrel-cli does, with the Tovrel.ini named by\n"
        "config (its folder is the current folder while the job runs) and root as the output root (by default\n"
        "the configuration's folder). entry None runs no job: the result lists the entries.");

    // This and the two results below are the library's own structs, bound directly because they
    // hold just numbers, flags and texts. notes becomes a new list at each access.
    py::class_<tovrel::SpritePackResult>(m, "SpritePackResult")
        .def_readonly("manifest", &tovrel::SpritePackResult::Manifest)
        .def_readonly("groups", &tovrel::SpritePackResult::Groups)
        .def_readonly("frames", &tovrel::SpritePackResult::Frames)
        .def_readonly("stored_frames", &tovrel::SpritePackResult::StoredFrames)
        .def_readonly("nearest_pixels", &tovrel::SpritePackResult::NearestPixels)
        .def_readonly("bytes", &tovrel::SpritePackResult::Bytes)
        .def_readonly("notes", &tovrel::SpritePackResult::Notes);
    py::class_<tovrel::ImagePackResult>(m, "ImagePackResult")
        .def_readonly("width", &tovrel::ImagePackResult::Width)
        .def_readonly("height", &tovrel::ImagePackResult::Height)
        .def_readonly("bits", &tovrel::ImagePackResult::Bits)
        .def_readonly("notes", &tovrel::ImagePackResult::Notes);
    py::class_<tovrel::ArchivePackResult>(m, "ArchivePackResult")
        .def_readonly("entries", &tovrel::ArchivePackResult::Entries)
        .def_readonly("compressed", &tovrel::ArchivePackResult::Compressed)
        .def_readonly("stored", &tovrel::ArchivePackResult::Stored)
        .def_readonly("copied", &tovrel::ArchivePackResult::Copied)
        .def_readonly("removed", &tovrel::ArchivePackResult::Removed)
        .def_readonly("bytes", &tovrel::ArchivePackResult::Bytes)
        .def_readonly("notes", &tovrel::ArchivePackResult::Notes);

    m.def(
        "pack_def",
        [](const py::object& source, const py::object& out, std::optional<int32_t> encoding, bool nearest,
           bool anySize) {
            tovrel::SpritePackOptions options;
            // The optional is tested first because None and 0 differ: None forces no encoding, 0
            // is a valid one. A value such as 4 raises ValueError here, before any path is
            // converted or file touched.
            if (encoding && (*encoding < 0 || *encoding > 3))
                throw py::value_error("encoding needs 0, 1, 2 or 3, not " + std::to_string(*encoding));
            options.Encoding = encoding;
            options.Nearest = nearest;
            options.AnySize = anySize;
            // Both paths are turned into strings before the GIL is released, since PathArg calls
            // Python.
            const std::string from = PathArg(source);
            const std::string to = PathArg(out);
            py::gil_scoped_release released;
            return tovrel::PackSprite(from, to, options);
        },
        py::arg("source"), py::arg("out"), py::kw_only(), py::arg("encoding") = py::none(),
        py::arg("nearest") = false, py::arg("any_size") = false,
        "tovrel-cli pack-def: a sprite's folder of frames (or its sprite.json) into the DEF file out.");
    m.def(
        "pack_image",
        [](const py::object& source, const py::object& out) {
            const std::string from = PathArg(source);
            const std::string to = PathArg(out);
            // Stays in force until the result has been built; if packing fails, unwinding takes
            // the GIL back before the error is translated.
            py::gil_scoped_release released;
            return tovrel::PackLodImage(from, to);
        },
        py::arg("source"), py::arg("out"), "tovrel-cli pack-image: a BMP or PNG picture into the LOD image out.");
    m.def(
        "pack_lod",
        [](const py::object& folder, const py::object& out, bool store, const py::object& update,
           const py::iterable& add, const py::iterable& replace, const py::iterable& remove) {
            tovrel::ArchivePackOptions options;
            options.Store = store;
            // update chooses between two modes that share no arguments but store: without it a
            // folder is packed into a new archive, with it an existing archive is rewritten. Mixed
            // arguments raise ValueError rather than being ignored.
            if (update.is_none()) {
                if (folder.is_none() || out.is_none())
                    throw py::value_error("pack_lod needs a folder and an out archive, or update=ARCHIVE");
                // The defaults are empty tuples, so any length above zero means the caller passed
                // changes. py::len needs an object with a length, which a generator lacks; with
                // update set this check is not reached and generators work.
                if (py::len(add) || py::len(replace) || py::len(remove))
                    throw py::value_error("add, replace and remove go with update=ARCHIVE");
                const std::string from = PathArg(folder);
                const std::string to = PathArg(out);
                py::gil_scoped_release released;
                return tovrel::PackArchive(from, to, options);
            }
            if (!folder.is_none() || !out.is_none())
                throw py::value_error("update=ARCHIVE takes no folder nor out archive");
            // The braces fill the fields in the order Add, Replace, Remove. Remove starts empty
            // because it holds entry names, not files, and so is filled through NameArg instead of
            // PathArg.
            tovrel::ArchiveUpdate changes{PathList(add), PathList(replace), {}};
            for (const py::handle name : remove) changes.Remove.push_back(NameArg(py::reinterpret_borrow<py::object>(name)));
            const std::string archive = PathArg(update);
            py::gil_scoped_release released;
            return tovrel::UpdateArchive(archive, changes, options);
        },
        py::arg("folder") = py::none(), py::arg("out") = py::none(), py::kw_only(), py::arg("store") = false,
        py::arg("update") = py::none(), py::arg("add") = py::tuple(), py::arg("replace") = py::tuple(),
        py::arg("remove") = py::tuple(),
        "tovrel-cli pack-lod: every file of folder into the archive out, or with update=ARCHIVE that archive\n"
        "rewritten with files added, replaced and entries removed.");
}
