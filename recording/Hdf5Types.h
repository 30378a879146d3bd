#pragma once

// Internal to the recording layer.

#include <hdf5.h>

#include <orbilon/recording/RecordingFormat.h>

namespace orbilon {

// How a column's numbers are kept in the file: little-endian, whatever the machine.
inline hid_t fileTypeOf(RecordingFormat::Element e) {
    switch (e) {
        case RecordingFormat::Element::float64: return H5T_IEEE_F64LE;
        case RecordingFormat::Element::float32: return H5T_IEEE_F32LE;
        case RecordingFormat::Element::uint64: return H5T_STD_U64LE;
    }
    return H5T_IEEE_F64LE;
}

// How they are held in memory here.
inline hid_t memoryTypeOf(RecordingFormat::Element e) {
    switch (e) {
        case RecordingFormat::Element::float64: return H5T_NATIVE_DOUBLE;
        case RecordingFormat::Element::float32: return H5T_NATIVE_FLOAT;
        case RecordingFormat::Element::uint64: return H5T_NATIVE_UINT64;
    }
    return H5T_NATIVE_DOUBLE;
}

}  // namespace orbilon
