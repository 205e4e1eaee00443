const C = circle(5, 5, 3);
extrude(C, { kind: "through", depth: 1e308 });
