/* The C geometry interface: Booleans, offsets and pocket passes of closed polygons in millimetres on a
   fixed 0.00001 mm integer grid. No exception ever leaves these functions: every call returns one heap
   record holding either the result (an island tree written depth first) or a failure text. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One point in mm. */
typedef struct RCPoint {
    double x;
    double y;
} RCPoint;

/* The result of one call, allocated zero-filled; every non-null array is its own heap block, and the
   record with all its blocks is released by rc_geometry_free. On success `offsets` holds path_count + 1
   entries starting with 0 (ring i = points offsets[i] ..< offsets[i + 1], closing point not repeated);
   an empty array is NULL. Rings come depth first: each ring, then its holes, each hole then its islands;
   parents[i] < i or -1; depth 0 is an outer boundary, odd depths are holes; levels hold the pocket pass
   (0 = first) or -1. On failure only `failed` (1) and `message` (ASCII text) are set. */
typedef struct RCGeometryResult {
    RCPoint* points;
    int32_t* offsets;
    int32_t* parents;
    int32_t* depths;
    int32_t* levels;
    int32_t point_count;
    int32_t path_count;
    int32_t failed;
    char* message;
} RCGeometryResult;

/* Cancellation poll of the long calls: returns non-zero to stop the call, which then fails with
   "Obliczenia zostaly anulowane.". Calls to one poll are never concurrent, though they may come from
   different threads. */
typedef int32_t (*rc_geometry_poll)(void* context);

/* A path set travels as four arguments: all points path after path, their count, path_count + 1 offsets
   (first 0, last point_count) and the path count. Each input set is read onto the grid and united with
   the even-odd rule before use. A NULL return means not even the record could be allocated. */

/* op: 1 union, 2 difference (a minus b), 3 intersection, 4 exclusive or; non-zero fill rule. */
RCGeometryResult* rc_geometry_boolean(int32_t op, const RCPoint* a_points, int32_t a_point_count,
                                      const int32_t* a_offsets, int32_t a_path_count, const RCPoint* b_points,
                                      int32_t b_point_count, const int32_t* b_offsets, int32_t b_path_count);

/* Offsets closed rings by delta mm (positive grows) with round joins; arc_tolerance in mm. */
RCGeometryResult* rc_geometry_offset(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                     int32_t path_count, double delta, double arc_tolerance);

/* Pocket passes: pass i is the input offset inward by radius + i * step, until a pass comes out empty. */
RCGeometryResult* rc_geometry_pocket(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                     int32_t path_count, int32_t max_passes, double radius, double step,
                                     double arc_tolerance);

/* The same two calls with a cancellation poll (poll may be NULL). The pocket passes run on at most
   max_threads threads at once (0: every usable core), leased from the process's thread budget. */
RCGeometryResult* rc_geometry_offset_polled(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                            int32_t path_count, double delta, double arc_tolerance,
                                            rc_geometry_poll poll, void* context);
RCGeometryResult* rc_geometry_pocket_polled(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                            int32_t path_count, int32_t max_passes, double radius, double step,
                                            double arc_tolerance, uint32_t max_threads, rc_geometry_poll poll,
                                            void* context);

/* Releases a record and all its blocks; NULL is ignored. */
void rc_geometry_free(RCGeometryResult* result);

/* The library and settings behind this interface; constant text, never released. */
const char* rc_geometry_version(void);

#ifdef __cplusplus
}
#endif
