const C = circle(5, 5, 3);
try { extrude(C, { kind: "through", depth: 1e308 }); } catch (e) { print(e.message); }
