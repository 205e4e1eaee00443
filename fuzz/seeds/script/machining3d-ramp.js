const S = surface({ name: "S", width: 10, height: 10, cell: 0.5, z: (u, v) => -1 });
try { machining3d(S, { rough: false, ramp: 1e308 }); } catch (e) { print(e.message); }
