/*
 * Stores and loads named attributes on one HDF5 object. The writers each choose a file type, a
 * memory type and a dataspace and hand them to write(), while the readers start at openTyped(),
 * which checks presence and type class before any value is read. Numbers are stored little-endian
 * and converted by HDF5 to and from the machine's own form. Failures end in fail(), and the Hdf5Id
 * wrappers close what is still open as the exception passes.
 */
#include <orbilon/recording/Hdf5Attributes.h>

#include <orbilon/recording/Hdf5Guard.h>
#include <orbilon/recording/Hdf5Id.h>
#include <orbilon/recording/RecordingError.h>

namespace orbilon {

namespace {

// May return an invalid id when the copy fails; write() then reports it, because the attribute
// cannot be created with such a type.
Hdf5Id textType() {
    Hdf5Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (type.valid()) {
        H5Tset_size(type.get(), H5T_VARIABLE);
        H5Tset_cset(type.get(), H5T_CSET_UTF8);
    }
    return type;
}

// Gives 1 for a scalar and the element count for an array. A negative result means failure, so
// callers test it before casting to an unsigned size.
hssize_t pointsOf(hid_t attribute) {
    Hdf5Id space(H5Aget_space(attribute), H5Sclose);
    return space.valid() ? H5Sget_simple_extent_npoints(space.get()) : -1;
}

}  // namespace

void Hdf5Attributes::fail(const char* name, const std::string& what) const {
    throw RecordingError(fileName + ": attribute '" + name + "' " + what);
}

void Hdf5Attributes::write(const char* name, hid_t fileType, hid_t memoryType, hid_t space,
                           const void* data) const {
    Hdf5Id attribute(H5Acreate2(object, name, fileType, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    // Closed explicitly because the destructor would drop the status, and a failed close has to
    // count as a failed write.
    if (!attribute.valid() || H5Awrite(attribute.get(), memoryType, data) < 0 || attribute.close() < 0)
        fail(name, "cannot be written: " + Hdf5Guard::lastError());
}

void Hdf5Attributes::text(const char* name, const std::string& value) const {
    const Hdf5Id type = textType();
    Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
    // The memory form of a variable-length string is a char*, so HDF5 is given the address of this
    // pointer, not of the characters. The text ends at its first NUL.
    const char* pointer = value.c_str();
    write(name, type.get(), type.get(), space.get(), &pointer);
}

void Hdf5Attributes::texts(const char* name, const std::vector<std::string>& values) const {
    const Hdf5Id type = textType();
    const hsize_t n = values.size();
    Hdf5Id space(H5Screate_simple(1, &n, nullptr), H5Sclose);
    // These borrow the characters of `values`, which stay put until write() returns.
    std::vector<const char*> pointers;
    for (const std::string& v : values) pointers.push_back(v.c_str());
    write(name, type.get(), type.get(), space.get(), pointers.data());
}

void Hdf5Attributes::integer(const char* name, std::uint64_t value) const {
    Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
    write(name, H5T_STD_U64LE, H5T_NATIVE_UINT64, space.get(), &value);
}

void Hdf5Attributes::integers(const char* name, const std::vector<std::uint64_t>& values) const {
    const hsize_t n = values.size();
    Hdf5Id space(H5Screate_simple(1, &n, nullptr), H5Sclose);
    write(name, H5T_STD_U64LE, H5T_NATIVE_UINT64, space.get(), values.data());
}

void Hdf5Attributes::number(const char* name, double value) const {
    Hdf5Id space(H5Screate(H5S_SCALAR), H5Sclose);
    write(name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, space.get(), &value);
}

// A failed lookup is negative and so counts as absent, like a plain no.
bool Hdf5Attributes::has(const char* name) const { return H5Aexists(object, name) > 0; }

// The caller owns the returned id and must close it. Only the class is compared, not width or
// sign, so a 32-bit integer passes as H5T_INTEGER and is widened when read.
hid_t Hdf5Attributes::openTyped(const char* name, H5T_class_t kind, const char* kindName) const {
    if (!has(name)) fail(name, "is missing");
    const hid_t attribute = H5Aopen(object, name, H5P_DEFAULT);
    if (attribute < 0) fail(name, "cannot be read: " + Hdf5Guard::lastError());
    Hdf5Id type(H5Aget_type(attribute), H5Tclose);
    if (!type.valid() || H5Tget_class(type.get()) != kind) {
        // The id is still a bare handle here, so it has to be closed by hand before fail() throws.
        H5Aclose(attribute);
        fail(name, std::string("is not ") + kindName);
    }
    return attribute;
}

std::vector<std::string> Hdf5Attributes::readStrings(const char* name, bool scalar) const {
    Hdf5Id attribute(openTyped(name, H5T_STRING, "text"), H5Aclose);
    const hssize_t n = pointsOf(attribute.get());
    // With `scalar` set exactly one element gets through, which is what lets readText() call
    // front() on the result.
    if (n < 0 || (scalar && n != 1)) fail(name, "is not a single text");
    Hdf5Id fileType(H5Aget_type(attribute.get()), H5Tclose);
    std::vector<std::string> result;
    if (H5Tis_variable_str(fileType.get()) > 0) {
        const Hdf5Id type = textType();
        std::vector<char*> pointers(static_cast<std::size_t>(n), nullptr);
        if (n > 0 && H5Aread(attribute.get(), type.get(), pointers.data()) < 0)
            fail(name, "cannot be read: " + Hdf5Guard::lastError());
        // HDF5 allocated these strings during the read, so they are copied before the reclaim
        // below frees them. A null pointer becomes an empty string.
        for (char* p : pointers) result.emplace_back(p != nullptr ? p : "");
        Hdf5Id space(H5Aget_space(attribute.get()), H5Sclose);
        if (n > 0) H5Dvlen_reclaim(type.get(), space.get(), H5P_DEFAULT, pointers.data());
        return result;
    }
    // Fixed-length strings, as other tools may write them.
    const std::size_t size = H5Tget_size(fileType.get());
    Hdf5Id type(H5Tcopy(fileType.get()), H5Tclose);
    // The strings lie back to back, `size` bytes each: three of 8 bytes take 24, and the last
    // starts at byte 16. The extra byte keeps the buffer non-empty when n is 0.
    std::vector<char> buffer(size * static_cast<std::size_t>(n) + 1, '\0');
    if (n > 0 && H5Aread(attribute.get(), type.get(), buffer.data()) < 0)
        fail(name, "cannot be read: " + Hdf5Guard::lastError());
    for (hssize_t i = 0; i < n; ++i) {
        const char* start = buffer.data() + static_cast<std::size_t>(i) * size;
        // A string that fills its slot has no terminator, so the scan also stops at `size`; "abc"
        // in 8 bytes gives length 3.
        std::size_t length = 0;
        while (length < size && start[length] != '\0') ++length;
        result.emplace_back(start, length);
    }
    return result;
}

std::string Hdf5Attributes::readText(const char* name) const { return readStrings(name, true).front(); }

std::vector<std::string> Hdf5Attributes::readTexts(const char* name) const { return readStrings(name, false); }

std::vector<std::uint64_t> Hdf5Attributes::readIntegers(const char* name) const {
    Hdf5Id attribute(openTyped(name, H5T_INTEGER, "a whole number"), H5Aclose);
    const hssize_t n = pointsOf(attribute.get());
    if (n < 0) fail(name, "cannot be read");
    std::vector<std::uint64_t> values(static_cast<std::size_t>(n));
    if (n > 0 && H5Aread(attribute.get(), H5T_NATIVE_UINT64, values.data()) < 0)
        fail(name, "cannot be read: " + Hdf5Guard::lastError());
    return values;
}

std::uint64_t Hdf5Attributes::readInteger(const char* name) const {
    const std::vector<std::uint64_t> values = readIntegers(name);
    // A one-element array is accepted as well as a scalar, since only the count is tested.
    if (values.size() != 1) fail(name, "is not a single whole number");
    return values.front();
}

double Hdf5Attributes::readNumber(const char* name) const {
    Hdf5Id attribute(openTyped(name, H5T_FLOAT, "a number"), H5Aclose);
    if (pointsOf(attribute.get()) != 1) fail(name, "is not a single number");
    double value = 0.0;
    if (H5Aread(attribute.get(), H5T_NATIVE_DOUBLE, &value) < 0)
        fail(name, "cannot be read: " + Hdf5Guard::lastError());
    return value;
}

}  // namespace orbilon
