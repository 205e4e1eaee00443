// Płytka montażowa 80 × 50 mm z czterema otworami, kieszenią i otworem podłużnym.
// Kolejność jak na maszynie: najpierw otwory, kieszeń i otwór podłużny, na końcu obrys na wylot, a wycięta
// płytka trzyma się w materiale na mostkach. Otwory i obrys to wyciągnięcia (wraz z operacjami), kieszeń
// i otwór podłużny to zwykłe operacje CAM.
stock({ thickness: 6, margin: 4 });

const plate = rect(0, 0, 80, 50, { r: 4 });

// Otwory montażowe w narożnikach, 6 mm od krawędzi.
const holes = [];
for (const [x, y] of [[6, 6], [74, 6], [74, 44], [6, 44]]) holes.push(circle(x, y, 4));
extrude(holes, { kind: "through", tool: 1, name: "Otwory Ø4" });

// Kieszeń na moduł i podłużny otwór regulacyjny.
operation("pocket", rect(25, 15, 30, 20, { r: 2 }), { tool: 1, depth: 2, name: "Kieszeń modułu" });
operation("profile", slot(20, 42, 60, 42, 5), { tool: 1, depth: 6.2, side: "inside", name: "Otwór podłużny" });

// Obrys na końcu: mostki 1,5 mm wysokości i 6 mm szerokości trzymają płytkę do końca programu.
extrude(plate, { kind: "outline", tool: 2, tabHeight: 1.5, tabWidth: 6, name: "Obrys płytki" });

print("Płytka gotowa:", layerShapes("Skrypt").length, "obiektów");
