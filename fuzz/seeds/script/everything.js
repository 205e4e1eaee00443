const R = rect(0, 0, 40, 20);
operation("profile", R, { depth: 1, tool: 1 });
vcarve([circle(60, 10, 5)], { tool: 6, name: "Koło" });
const S = surface({ name: "S", width: 10, height: 10, cell: 0.5, z: (u, v) => -1 });
machining3d(S, { allowance: 0.3 });
