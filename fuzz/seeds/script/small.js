print('a', 1, [2, 3]);
const r = rect(0, 0, 20, 10, { r: 2 });
const c = circle(5, 5, 3);
operation('pocket', r, { depth: 1, tool: 1 });
layer('B', [255, 0, 0]);
print(JSON.stringify(bounds([[0, 0], [3, 4]])));
