// Scalar types and flag sets of the host interface that the plug-in is written against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

using Int32 = int32_t;
using UInt32 = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Int = int64_t;
using UInt = uint64_t;
using Float = double;
using Float32 = float;
using Float64 = double;
using Bool = bool;
using Char = char;
using UChar = unsigned char;
using Int16 = int16_t;
using UInt16 = uint16_t;

// Bit operators for the flag enumerations below, which the plug-in combines with | and &.
#define HOST_FLAG_OPERATORS(E)                                                                     \
    inline constexpr E operator|(E a, E b) { return E(std::underlying_type_t<E>(a) | std::underlying_type_t<E>(b)); } \
    inline constexpr E operator&(E a, E b) { return E(std::underlying_type_t<E>(a) & std::underlying_type_t<E>(b)); } \
    inline E& operator|=(E& a, E b) { return a = a | b; }                                          \
    inline E& operator&=(E& a, E b) { return a = a & b; }

enum DESCFLAGS_DESC : Int32 { DESCFLAGS_DESC_0 = 0, DESCFLAGS_DESC_LOADED = 2 };
enum DESCFLAGS_GET : Int32 { DESCFLAGS_GET_0 = 0, DESCFLAGS_GET_PARAM_GET = 2 };
enum DESCFLAGS_SET : Int32 { DESCFLAGS_SET_0 = 0, DESCFLAGS_SET_PARAM_SET = 2, DESCFLAGS_SET_USERINTERACTION = 4 };
enum DESCFLAGS_ENABLE : Int32 { DESCFLAGS_ENABLE_0 = 0 };
HOST_FLAG_OPERATORS(DESCFLAGS_DESC)
HOST_FLAG_OPERATORS(DESCFLAGS_GET)
HOST_FLAG_OPERATORS(DESCFLAGS_SET)

// Copy flags. Stand-in choice: only the two hierarchy switches change what a clone takes; the
// other values the plug-in passes (0, 0x4000) copy everything.
enum COPYFLAGS : Int32 {
    COPYFLAGS_0 = 0,
    COPYFLAGS_NO_HIERARCHY = 4,
    COPYFLAGS_NO_BRANCHES = 8,
    COPYFLAGS_PRIVATE_IDENTMARKER = 0x4000,
};
HOST_FLAG_OPERATORS(COPYFLAGS)

// Dirty kinds of one node. Stand-in choice: GetDirty sums the counters of the kinds asked for;
// 0 or -1 asks for all of them.
enum DIRTYFLAGS : Int32 {
    DIRTYFLAGS_0 = 0,
    DIRTYFLAGS_MATRIX = 2,
    DIRTYFLAGS_DATA = 4,
    DIRTYFLAGS_SELECT = 8,
    DIRTYFLAGS_CACHE = 16,
    DIRTYFLAGS_CHILDREN = 32,
    DIRTYFLAGS_DESCRIPTION = 64,
    DIRTYFLAGS_ALL = -1,
};
HOST_FLAG_OPERATORS(DIRTYFLAGS)

// Hierarchical dirty kinds. Stand-in choice: a change counts on the node and on every node
// above it (parents, and the owner of a tag or shader); the matrix kind of a node also takes
// in its parents' matrix changes, which move it too.
enum HDIRTYFLAGS : Int32 {
    HDIRTYFLAGS_0 = 0,
    HDIRTYFLAGS_OBJECT = 2,
    HDIRTYFLAGS_OBJECT_MATRIX = 4,
    HDIRTYFLAGS_OBJECT_HIERARCHY = 8,
    HDIRTYFLAGS_TAG = 16,
    HDIRTYFLAGS_SHADER = 32,
    HDIRTYFLAGS_ALL = -1,
};
HOST_FLAG_OPERATORS(HDIRTYFLAGS)

// Undo kinds of BaseDocument::AddUndo.
enum UNDOTYPE : Int32 {
    UNDOTYPE_CHANGE = 40,
    UNDOTYPE_CHANGE_NOCHILDREN = 41,
    UNDOTYPE_NEW = 44,
    UNDOTYPE_DELETE = 45,
};

enum FILEOPEN : Int32 { FILEOPEN_READ = 1, FILEOPEN_WRITE = 2, FILEOPEN_READWRITE = 3, FILEOPEN_APPEND = 4 };
enum FILEDIALOG : Int32 { FILEDIALOG_NONE = 0, FILEDIALOG_ANY = 1, FILEDIALOG_IGNOREOPEN = 2 };
enum FILEERROR : Int32 {
    FILEERROR_NONE = 0,
    FILEERROR_OPEN = -1,
    FILEERROR_CLOSE = -2,
    FILEERROR_READ = -3,
    FILEERROR_WRITE = -4,
    FILEERROR_SEEK = -5,
    FILEERROR_INVALID = -6,
    FILEERROR_OUTOFMEMORY = -7,
    FILEERROR_USERBREAK = -8,
    FILEERROR_WRONG_VALUE = -100,
    FILEERROR_UNKNOWN_VALUE = -101,
};

// Image results; -3 is the out-of-memory result that the plug-in returns itself.
enum IMAGERESULT : Int32 {
    IMAGERESULT_OK = 1,
    IMAGERESULT_NOTEXISTING = -1,
    IMAGERESULT_WRONGTYPE = -2,
    IMAGERESULT_OUTOFMEMORY = -3,
    IMAGERESULT_FILEERROR = -4,
    IMAGERESULT_FILESTRUCTURE = -5,
    IMAGERESULT_MISC_ERROR = -10,
};

enum SAVEBIT : Int32 { SAVEBIT_0 = 0, SAVEBIT_ALPHA = 1, SAVEBIT_MULTILAYER = 2, SAVEBIT_16BITCHANNELS = 4, SAVEBIT_32BITCHANNELS = 8 };
HOST_FLAG_OPERATORS(SAVEBIT)

enum COLORSPACETRANSFORMATION : Int32 {
    COLORSPACETRANSFORMATION_NONE = 0,
    COLORSPACETRANSFORMATION_LINEAR_TO_SRGB = 1,
    COLORSPACETRANSFORMATION_SRGB_TO_LINEAR = 2,
    COLORSPACETRANSFORMATION_LINEAR_TO_VIEW = 10,
    COLORSPACETRANSFORMATION_SRGB_TO_VIEW = 11,
};

enum THREADMODE : Int32 { THREADMODE_SYNCHRONOUS = 0, THREADMODE_ASYNC = 1 };
enum THREADPRIORITY : Int32 { THREADPRIORITY_NORMAL = 0, THREADPRIORITY_ABOVE = 1000, THREADPRIORITY_BELOW = 1001, THREADPRIORITY_LOWEST = 1002 };

enum SCENEHOOKDRAW : Int32 { SCENEHOOKDRAW_0 = 0, SCENEHOOKDRAW_DRAW_PASS = 1, SCENEHOOKDRAW_HIGHLIGHT_PASS = 2 };
HOST_FLAG_OPERATORS(SCENEHOOKDRAW)

enum DRAWFLAGS : Int32 { DRAWFLAGS_0 = 0, DRAWFLAGS_NO_THREAD = 2, DRAWFLAGS_NO_ANIMATION = 8192, DRAWFLAGS_ONLY_ACTIVE_VIEW = 0x400000, DRAWFLAGS_NO_REDRAW = 0x8000 };
HOST_FLAG_OPERATORS(DRAWFLAGS)

enum BUILDFLAGS : Int32 { BUILDFLAGS_0 = 0, BUILDFLAGS_INTERNALRENDERER = 2, BUILDFLAGS_EXTERNALRENDERER = 4 };
HOST_FLAG_OPERATORS(BUILDFLAGS)

enum SELECTION : Int32 { SELECTION_NEW = 0, SELECTION_ADD = 1, SELECTION_SUB = 2 };

enum EVENT : Int32 { EVENT_0 = 0 };

// Operating systems GeGetCurrentOS answers; 2 is the one the plug-in treats apart.
enum OPERATINGSYSTEM : Int32 { OPERATINGSYSTEM_WIN = 1, OPERATINGSYSTEM_OSX = 2, OPERATINGSYSTEM_LINUX = 3 };
