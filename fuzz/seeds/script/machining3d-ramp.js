const S = surface({ name: "S", width: 10, height: 10, cell: 0.5, z: (u, v) => -1 });
machining3d(S, { rough: false, ramp: 1e308 });
