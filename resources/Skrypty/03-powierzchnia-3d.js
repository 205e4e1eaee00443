// Falista powierzchnia 3D (szum Perlina) ograniczona do owalu, z ustawieniami obróbki 3D.
seed(7);
const oval = [];
for (let i = 0; i < 72; i++) {
  const a = 2 * Math.PI * i / 72;
  oval.push([30 + 28 * Math.cos(a), 20 + 18 * Math.sin(a)]);
}
const id = surface({
  name: "Fale",
  width: 60, height: 40, cell: 0.25,
  z: (u, v) => {
    const d = polyDistance(oval, u, v);        // > 0 wewnątrz owalu
    if (d <= 0) return 0;
    const depth = 1.5 + 1.5 * fbm(u / 12, v / 12);
    return -depth * smoothstep(0, 4, d);       // łagodne wejście od krawędzi
  },
  machining: { roughTool: 2, finishTool: 8, finishStepOver: 0.3, direction: "XY", inside: true },
});
machining3d(id, { allowance: 0.3 });
print("Powierzchnia", id, "gotowa");
